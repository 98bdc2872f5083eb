// The program folder: where the executable lies, with a trailing '/'. The settings file
// and the default list live there.
#pragma once

#include <string>

std::string ProgramFolder();
std::string SettingsFilePath();   // ProgramFolder() + "Brisu.ini"
std::string DefaultListPath();    // ProgramFolder() + "Brisu.lst"
constexpr const char* kProgramName = "Brisu";

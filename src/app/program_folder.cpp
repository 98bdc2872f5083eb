/*
 * Builds both file paths on the executable's folder, asked for at every call.
 */
#include "program_folder.h"

#include "picture_files.h"

std::string ProgramFolder() { return ExecutableFolder(); }
std::string SettingsFilePath() { return ProgramFolder() + "Brisu.ini"; }
std::string DefaultListPath() { return ProgramFolder() + kProgramName + ".lst"; }

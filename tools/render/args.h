// The command line of brisu-render: a subcommand, file names and options in any order.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

struct Args {
    std::string Command;
    std::vector<std::string> Positional;
    std::map<std::string, std::string> Options;  // "--name" -> value ("" for a flag)

    bool Has(const std::string& name) const { return Options.count(name) > 0; }
    std::optional<std::string> Value(const std::string& name) const;
};

// Options that take a value; every other "--name" is a flag.
Args ParseArgs(int argc, char** argv, const std::vector<std::string>& valued);

// A usage error: the message goes to standard error and the exit status is 2.
struct UsageError {
    std::string Message;
};

int ParseInt(const std::string& text, const char* what);                    // throws UsageError
std::pair<int, int> ParseSize(const std::string& text, const char* what);   // "WxH"

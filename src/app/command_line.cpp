#include "command_line.h"

#include <strings.h>

bool IsOption(const std::string& argument, const std::string& name, size_t n) {
    std::string rest = argument;
    if (!rest.empty() && (rest[0] == '-' || rest[0] == '/')) rest.erase(0, 1);
    const std::string head = rest.substr(0, n), wanted = name.substr(0, n);
    return head.size() == wanted.size() && strncasecmp(head.c_str(), wanted.c_str(), head.size()) == 0;
}

StartRequest ReadCommandLine(const std::vector<std::string>& arguments) {
    StartRequest request;
    if (arguments.empty()) return request;
    const std::string& argument = arguments.front();
    if (IsOption(argument, "lst", 3)) request.ListPath = argument.size() >= 6 ? argument.substr(5) : "";
    if (IsOption(argument, "c", 1)) request.OpenSettingsOnly = true;
    return request;
}

/*
 * Splits the command line into a subcommand, positional words and options, and turns option text
 * into numbers. ParseArgs does no checking of option names, so the commands look up what they need
 * through Has and Value. Bad input is thrown as UsageError.
 */
#include "args.h"

#include <algorithm>
#include <cstdlib>

std::optional<std::string> Args::Value(const std::string& name) const {
    auto it = Options.find(name);
    if (it == Options.end()) return std::nullopt;
    return it->second;
}

Args ParseArgs(int argc, char** argv, const std::vector<std::string>& valued) {
    Args args;
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        // A bare "--" and words with a single dash, such as -5, are not options.
        if (word.size() > 2 && word.rfind("--", 0) == 0) {
            std::string value;
            const size_t equals = word.find('=');
            if (equals != std::string::npos) {
                value = word.substr(equals + 1);
                word = word.substr(0, equals);
            } else if (std::find(valued.begin(), valued.end(), word) != valued.end()) {
                if (i + 1 >= argc) throw UsageError{word + " needs a value"};
                // The next word is taken whatever it looks like, even if it begins with "--".
                value = argv[++i];
            }
            // A repeated option keeps its last value.
            args.Options[word] = value;
        } else if (args.Command.empty()) {
            args.Command = word;
        } else {
            args.Positional.push_back(word);
        }
    }
    return args;
}

int ParseInt(const std::string& text, const char* what) {
    char* end = nullptr;
    errno = 0;
    // Base 0 accepts 0x1F as 31, and reads 010 as octal 8.
    const long value = std::strtol(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0' || errno != 0 || value < INT32_MIN || value > INT32_MAX)
        throw UsageError{std::string(what) + ": not a number: " + text};
    return int(value);
}

std::pair<int, int> ParseSize(const std::string& text, const char* what) {
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos) throw UsageError{std::string(what) + ": expected WIDTHxHEIGHT, got " + text};
    return {ParseInt(text.substr(0, x), what), ParseInt(text.substr(x + 1), what)};
}

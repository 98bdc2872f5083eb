/*
 * Looks texts up by id in a table copied and sorted once, on the first call, and fills in their
 * "%s" places; an unknown id gives an empty text in both functions.
 */
#include "string_table.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "strings_generated.inc"  // kStrings: {id, text} sorted by id

const std::string& LoadString(int id) {
    static const std::string empty;
    static const auto table = [] {
        std::vector<std::pair<int, std::string>> t;
        for (const auto& [key, text] : kStrings) t.emplace_back(key, text);
        // Rows may be added anywhere in the file: the look-up needs them in id order.
        std::stable_sort(t.begin(), t.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        return t;
    }();
    // A missing id lands on the next greater one or the end, hence the check below; of duplicate
    // ids the first row wins, as the sort is stable.
    auto it = std::lower_bound(table.begin(), table.end(), id, [](const auto& e, int k) { return e.first < k; });
    return it != table.end() && it->first == id ? it->second : empty;
}

std::string FormatString(int id, std::initializer_list<std::string> arguments) {
    const std::string& text = LoadString(id);
    std::string out;
    auto next = arguments.begin();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 's') {
            // With the arguments used up, a "%s" simply vanishes.
            if (next != arguments.end()) out += *next++;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

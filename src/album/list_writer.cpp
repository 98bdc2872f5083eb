/*
 * Turns a slide's fields into list file text, with each value made to fit one line.
 */
#include "list_writer.h"

#include "list_file.h"
#include "text_encoding.h"

std::string ListValue(const std::string& text) {
    std::string flat = DecodeListLine(text);
    for (char& c : flat)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return flat.substr(0, Utf8Prefix(flat, 0, kMaxListValue));
}

std::string FormatListEntry(const std::string& path, const std::string& title, const std::string& date,
                            const std::string& memo) {
    // Control characters or a path over 253 characters make ListValue's result differ, and the
    // empty text then tells the caller that no entry was made.
    if (path.empty() || ListValue(path) != path) return "";  // a path is never changed to fit
    std::string out = "!" + path + "\n";
    if (!title.empty()) out += "@" + ListValue(title) + "\n";
    if (!date.empty()) out += "$" + ListValue(date) + "\n";
    if (!memo.empty()) out += "#" + ListValue(memo) + "\n";
    return out;
}

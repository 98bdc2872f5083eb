// A profile (INI) file as the platform's profile functions read and write it: sections
// in brackets, key=value lines, names compared without regard to case. Writing a value
// changes that one line (or adds it) and keeps every other line as it was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ProfileFile {
public:
    // Reads the file; a missing or unreadable file is an empty one, and so is anything
    // that is not a regular file (a FIFO is not waited for).
    explicit ProfileFile(std::string path);

    // The value of the first such key of the first such section, blanks around it and one
    // pair of enclosing quotes removed, at most 4095 bytes; `fallback` when missing.
    std::string GetString(const std::string& section, const std::string& key, const std::string& fallback) const;
    // Leading blanks, an optional sign, decimal digits up to the first other character;
    // no digits give 0; a missing key, or one with an empty or blank value, gives `fallback`.
    int32_t GetInt(const std::string& section, const std::string& key, int32_t fallback) const;

    void SetString(const std::string& section, const std::string& key, const std::string& value);
    void SetInt(const std::string& section, const std::string& key, int32_t value);
    // Removes every line of that key in that section; the section itself stays.
    void RemoveKey(const std::string& section, const std::string& key);

    // Writes a new file beside the old one and renames it over it, so that a failed
    // write leaves the old file whole, and a write cut short (the program killed) leaves
    // no copy beside it. False when the file could not be written, or when something other
    // than a regular file has the name (a FIFO, a device: left as it is).
    bool Save() const;

    const std::string& Path() const { return FilePath; }

private:
    struct Line {
        std::string Text;  // without its line ending
        bool Cr = false;   // the line ended in "\r\n"
    };
    // Index of the section's header line, or -1; and of the key's line, or -1.
    int FindSection(const std::string& section) const;
    int FindKey(int sectionLine, const std::string& key, std::string* value) const;

    std::string FilePath;
    std::vector<Line> Lines;
    bool EndsWithNewline = true;
    bool UseCr = false;
};

// The name a write of `path` gives its new file until it replaces the old one; and the
// removal of such a file left by a write that was cut short, for the program's start.
std::string UnfinishedWritePath(const std::string& path);
void RemoveUnfinishedWrite(const std::string& path);

// The integer of a profile value by the platform's rule (see GetInt).
int32_t ParseProfileInt(const std::string& text);

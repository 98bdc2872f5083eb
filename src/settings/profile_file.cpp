#include "profile_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <strings.h>

namespace {
constexpr size_t kMaxText = 4095;

std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    const size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// The name of a "[name]" line, or false.
bool SectionName(const std::string& line, std::string* name) {
    const std::string t = Trim(line);
    if (t.empty() || t[0] != '[') return false;
    const size_t close = t.find(']');
    if (close == std::string::npos) return false;
    *name = Trim(t.substr(1, close - 1));
    return true;
}

// Line breaks in a value would start new lines of the file.
std::string OneLine(const std::string& value) {
    std::string out;
    for (char c : value)
        if (c != '\n' && c != '\r') out += c;
    return out;
}
}  // namespace

int32_t ParseProfileInt(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > int64_t(INT32_MAX) + 1) value = int64_t(INT32_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT32_MAX) value = INT32_MAX;
    return int32_t(value);
}

namespace {
// The whole text of a regular file; none for anything else. Opened without waiting: a FIFO
// by the file's name would otherwise hold the program until someone wrote to it.
std::optional<std::string> ReadRegularFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    std::optional<std::string> text;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        text.emplace();
        char block[16384];
        for (;;) {
            const ssize_t n = read(fd, block, sizeof block);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;  // (a read error keeps what was read, as a short file)
            text->append(block, size_t(n));
        }
    }
    close(fd);
    return text;
}

// Something by that name that is not a regular file (a FIFO, a device, a folder).
bool NotRegular(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}
}  // namespace

ProfileFile::ProfileFile(std::string path) : FilePath(std::move(path)) {
    const std::optional<std::string> read = ReadRegularFile(FilePath);
    if (!read) return;
    const std::string& text = *read;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        const bool last = end == std::string::npos;
        if (last) end = text.size();
        Line line{text.substr(start, end - start), false};
        if (!last && !line.Text.empty() && line.Text.back() == '\r') line.Text.pop_back(), line.Cr = true;
        Lines.push_back(std::move(line));
        EndsWithNewline = !last;
        start = end + 1;
    }
    UseCr = !Lines.empty() && Lines.front().Cr;
}

int ProfileFile::FindSection(const std::string& section) const {
    std::string name;
    for (size_t i = 0; i < Lines.size(); ++i)
        if (SectionName(Lines[i].Text, &name) && SameName(name, section)) return int(i);
    return -1;
}

int ProfileFile::FindKey(int sectionLine, const std::string& key, std::string* value) const {
    std::string name;
    for (size_t i = size_t(sectionLine) + 1; i < Lines.size(); ++i) {
        const std::string& text = Lines[i].Text;
        if (SectionName(text, &name)) break;
        const size_t equals = text.find('=');
        if (equals == std::string::npos) continue;
        if (SameName(Trim(text.substr(0, equals)), key)) {
            if (value) *value = text.substr(equals + 1);
            return int(i);
        }
    }
    return -1;
}

std::string ProfileFile::GetString(const std::string& section, const std::string& key,
                                   const std::string& fallback) const {
    const int s = FindSection(section);
    std::string raw;
    if (s < 0 || FindKey(s, key, &raw) < 0) return fallback;
    std::string value = Trim(raw);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    if (value.size() > kMaxText) value.resize(kMaxText);
    return value;
}

int32_t ProfileFile::GetInt(const std::string& section, const std::string& key, int32_t fallback) const {
    const int s = FindSection(section);
    std::string raw;
    // An empty value ("PlaySpeed=") is no value: the default, as for a missing key.
    if (s < 0 || FindKey(s, key, &raw) < 0 || Trim(raw).empty()) return fallback;
    return ParseProfileInt(raw);
}

void ProfileFile::SetString(const std::string& section, const std::string& key, const std::string& value) {
    const std::string line = key + "=" + OneLine(value);
    int s = FindSection(section);
    if (s < 0) {
        if (!Lines.empty() && !Trim(Lines.back().Text).empty()) Lines.push_back({"", UseCr});
        Lines.push_back({"[" + section + "]", UseCr});
        Lines.push_back({line, UseCr});
        EndsWithNewline = true;
        return;
    }
    const int k = FindKey(s, key, nullptr);
    if (k >= 0) {
        Lines[size_t(k)].Text = line;
        return;
    }
    // After the last non-blank line of the section.
    size_t at = size_t(s) + 1, end = at;
    std::string name;
    for (; end < Lines.size() && !SectionName(Lines[end].Text, &name); ++end)
        if (!Trim(Lines[end].Text).empty()) at = end + 1;
    if (at == Lines.size()) EndsWithNewline = true;
    Lines.insert(Lines.begin() + long(at), Line{line, UseCr});
}

void ProfileFile::SetInt(const std::string& section, const std::string& key, int32_t value) {
    SetString(section, key, std::to_string(value));
}

void ProfileFile::RemoveKey(const std::string& section, const std::string& key) {
    const int s = FindSection(section);
    if (s < 0) return;
    for (int k = FindKey(s, key, nullptr); k >= 0; k = FindKey(s, key, nullptr)) Lines.erase(Lines.begin() + k);
}

namespace {
bool WriteWhole(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return fsync(fd) == 0;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Gives the unnamed file `fd` the name `path` (which must not exist).
bool Name(int fd, const std::string& path) {
    if (linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return true;  // with the right to
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}
}  // namespace

std::string UnfinishedWritePath(const std::string& path) { return path + ".new"; }

void RemoveUnfinishedWrite(const std::string& path) { unlink(UnfinishedWritePath(path).c_str()); }

bool ProfileFile::Save() const {
    // A FIFO or a device by the file's name is no settings file: it is neither written
    // through nor replaced (it may be a user's own pipe or a link to a device).
    if (NotRegular(FilePath)) return false;
    std::string text;
    for (size_t i = 0; i < Lines.size(); ++i) {
        text += Lines[i].Text;
        if (i + 1 < Lines.size() || EndsWithNewline) text += Lines[i].Cr ? "\r\n" : "\n";
    }
    const std::string temporary = UnfinishedWritePath(FilePath);
    struct stat old {};
    const mode_t mode = stat(FilePath.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    // The new text is written into a file without a name, which gets the temporary name
    // only once it is whole and then at once replaces the old file: a program killed while
    // it writes leaves nothing behind. Where the file system has no unnamed files, it is
    // written under the temporary name, which the next write (here) or start removes.
    RemoveUnfinishedWrite(FilePath);
    bool written = false;
    const int unnamed = open(FolderOf(FilePath).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (unnamed >= 0) {
        written = WriteWhole(unnamed, text) && Name(unnamed, temporary);
        close(unnamed);
    }
    if (!written) {
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
        if (fd < 0) return false;
        written = WriteWhole(fd, text);
        if (close(fd) != 0) written = false;
    }
    if (!written || std::rename(temporary.c_str(), FilePath.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

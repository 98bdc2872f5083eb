/*
 * Turns the text of a playlist into a list of file paths. ReadPlaylistFile picks the format by the
 * name's ending, reads the file within a size limit and hands its text and folder to
 * ParsePlaylist, which chooses one of two parsers. Both split the text with Lines() and send their
 * entries through EntryPath(), where an empty result means the entry is dropped. A file that
 * cannot be opened or accepted gives an empty list, the same as one without entries.
 */
#include "playlist_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "text_encoding.h"

namespace {
std::string Lower(std::string text) {
    // ASCII letters only, so the bytes of UTF-8 characters pass unchanged whatever the locale.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

bool EndsWith(const std::string& text, const std::string& ending) {
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

std::string Trim(const std::string& text) {
    size_t a = 0, b = text.size();
    while (a < b && (text[a] == ' ' || text[a] == '\t' || text[a] == '\r')) ++a;
    while (b > a && (text[b - 1] == ' ' || text[b - 1] == '\t' || text[b - 1] == '\r')) --b;
    return text.substr(a, b - a);
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "file:///music/a%20b.mp3" and "file://localhost/music/..." as a path; empty for a URL
// of another host or a malformed escape.
std::string FileUrlPath(const std::string& url) {
    std::string rest = url.substr(7);
    // "localhost/music/a.mp3" becomes "/music/a.mp3"; another host leaves text that does not start
    // with '/', which the next line rejects.
    if (Lower(rest.substr(0, 9)) == "localhost") rest = rest.substr(9);
    if (rest.empty() || rest[0] != '/') return {};
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        if (i + 2 >= rest.size() || HexValue(rest[i + 1]) < 0 || HexValue(rest[i + 2]) < 0) return {};
        // "%20" gives 2 * 16 + 0 = 32, a space.
        const char c = char(HexValue(rest[i + 1]) * 16 + HexValue(rest[i + 2]));
        // A zero byte would end the path early in calls that take a C string.
        if (c == '\0') return {};
        path += c;
        i += 2;
    }
    return path;
}

// One entry as a path: absolute, in `folder`, or none for a URL that names no local file.
std::string EntryPath(std::string entry, const std::string& folder) {
    entry = Trim(entry);
    if (entry.empty()) return {};
    const std::string lower = Lower(entry.substr(0, 7));
    if (lower == "file://") return FileUrlPath(entry);
    const size_t scheme = entry.find("://");
    if (scheme != std::string::npos && scheme > 0 && entry.find('/') > scheme) return {};  // a stream
    std::replace(entry.begin(), entry.end(), '\\', '/');
    if (entry[0] == '/') return entry;
    return folder + entry;
}

// The text's lines, each decoded from UTF-8 or Windows-1252, a byte-order mark dropped.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(DecodeListLine(text.substr(start, end - start)));
        // A "\r\n" pair yields an extra empty line here, which both parsers skip.
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> ParseM3u(const std::string& text, const std::string& folder) {
    std::vector<std::string> paths;
    for (const std::string& raw : Lines(text)) {
        const std::string line = Trim(raw);
        if (line.empty() || line[0] == '#') continue;
        std::string path = EntryPath(line, folder);
        if (!path.empty()) paths.push_back(std::move(path));
    }
    return paths;
}

std::vector<std::string> ParsePls(const std::string& text, const std::string& folder) {
    // FileN keys by N; a key given twice keeps its last value, as INI readers do.
    std::map<long, std::string> entries;
    bool inPlaylist = false;
    for (const std::string& raw : Lines(text)) {
        const std::string line = Trim(raw);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            inPlaylist = Lower(line) == "[playlist]";
            continue;
        }
        if (!inPlaylist) continue;
        // The first '=' ends the key, so a path may itself contain '='.
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = Lower(Trim(line.substr(0, equals)));
        if (key.size() < 5 || key.compare(0, 4, "file") != 0) continue;
        const std::string number = key.substr(4);
        // Nine digits at most keep the number within a 32-bit long; "File01" and "File1" both give
        // the key 1.
        if (number.size() > 9 || number.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string path = EntryPath(line.substr(equals + 1), folder);
        // An entry that gives no path leaves an earlier one with the same number in place.
        if (!path.empty()) entries[std::strtol(number.c_str(), nullptr, 10)] = std::move(path);
    }
    std::vector<std::string> paths;
    // The map iterates by number, so File2 comes before File10 wherever they stand in the text.
    for (auto& [number, path] : entries) paths.push_back(std::move(path));
    return paths;
}
}  // namespace

bool PlaylistFormatOf(const std::string& path, PlaylistFormat& format) {
    const std::string lower = Lower(path);
    if (EndsWith(lower, ".m3u") || EndsWith(lower, ".m3u8")) {
        format = PlaylistFormat::M3u;
        return true;
    }
    if (EndsWith(lower, ".pls")) {
        format = PlaylistFormat::Pls;
        return true;
    }
    return false;
}

std::vector<std::string> ParsePlaylist(const std::string& text, PlaylistFormat format, const std::string& folder) {
    return format == PlaylistFormat::Pls ? ParsePls(text, folder) : ParseM3u(text, folder);
}

std::vector<std::string> ReadPlaylistFile(const std::string& path) {
    PlaylistFormat format;
    if (!PlaylistFormatOf(path, format)) return {};
    // Non-blocking, and only a regular file: a FIFO named like a playlist cannot stall the show.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat info {};
    std::string text;
    // Checked on the open descriptor, so the file measured is the one read, and the size is tested
    // before a buffer of that size is made.
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && size_t(info.st_size) <= kMaxPlaylistBytes;
    if (ok) {
        text.resize(size_t(info.st_size));
        size_t got = 0;
        while (got < text.size()) {
            const ssize_t n = read(fd, text.data() + got, text.size() - got);
            // End of file or an error: the bytes read so far are kept and parsed.
            if (n <= 0) break;
            got += size_t(n);
        }
        text.resize(got);
    }
    close(fd);
    if (!ok) return {};
    const size_t slash = path.find_last_of('/');
    // "/music/list.m3u" gives "/music/"; a bare file name gives an empty folder, so relative
    // entries stay relative to the working directory.
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    return ParsePlaylist(text, format, folder);
}

#include "list_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "text_encoding.h"

namespace {
void ApplyLine(std::string_view piece, std::vector<SlideItem>& slides, bool& started) {
    if (piece.empty()) return;
    const std::string_view value = piece.substr(1);
    switch (piece[0]) {
        case '!':
            slides.emplace_back().Path = value;
            started = true;
            break;
        case '@': if (started) slides.back().Title = value, slides.back().HasTitleLine = true; break;
        case '$': if (started) slides.back().Date = value, slides.back().HasDateLine = true; break;
        case '#': if (started) slides.back().Memo = value, slides.back().HasMemoLine = true; break;
        default: break;  // comments
    }
}

// A line of plain ASCII short enough to be one piece: most lines of most lists, taken
// as they are (a list of a million lines is read in a fraction of a second).
bool PlainShortLine(std::string_view line) {
    if (line.size() > kListPieceLength) return false;
    for (const char c : line)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}
}  // namespace

std::vector<SlideItem> ParseList(const std::string& text) {
    std::vector<SlideItem> slides;
    bool started = false;
    size_t start = 0;
    // A UTF-8 byte order mark would otherwise stand as the first line's tag.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;
    size_t starts = text.compare(start, 1, "!") == 0 ? 1 : 0;
    for (size_t at = text.find("\n!", start); at != std::string::npos; at = text.find("\n!", at + 2)) ++starts;
    slides.reserve(starts);
    const std::string_view all(text);
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line = all.substr(start, end - start);
        if (end < text.size() && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        start = end + 1;
        if (PlainShortLine(line)) {
            ApplyLine(line, slides, started);
            continue;
        }
        const std::string decoded = DecodeListLine(std::string(line));
        for (size_t at = 0; at < decoded.size();) {
            const size_t next = Utf8Prefix(decoded, at, kListPieceLength);
            ApplyLine(std::string_view(decoded).substr(at, next - at), slides, started);
            at = next;
        }
    }
    return slides;
}

std::optional<std::string> ReadListText(const std::string& path) {
    // Opened without waiting (a FIFO would otherwise hold the program until someone writes
    // to it) and read only when it is a regular file of a list's size: a device such as
    // /dev/zero, a FIFO or a folder is refused whole, as a file that cannot be read.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    struct stat info {};
    bool whole = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxListBytes;
    if (whole) {
        // One byte more than the limit is asked for: a file that grew past it since is refused.
        text.resize(size_t(info.st_size) + 1);
        size_t got = 0;
        for (;;) {
            if (got == text.size()) {
                if (int64_t(text.size()) > kMaxListBytes) break;
                text.resize(std::min<size_t>(text.size() * 2 + 4096, size_t(kMaxListBytes) + 1));
            }
            const ssize_t n = read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                whole = n == 0;
                break;
            }
            got += size_t(n);
        }
        whole = whole && int64_t(got) <= kMaxListBytes;
        text.resize(got);
    }
    close(fd);
    if (!whole) return std::nullopt;
    return text;
}

std::optional<std::vector<SlideItem>> ReadListFile(const std::string& path) {
    const auto text = ReadListText(path);
    if (!text) return std::nullopt;
    return ParseList(*text);
}

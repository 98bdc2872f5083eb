#include "list_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "text_encoding.h"

namespace {
void ApplyLine(const std::string& piece, std::vector<SlideItem>& slides, bool& started) {
    if (piece.empty()) return;
    const std::string value = piece.substr(1);
    switch (piece[0]) {
        case '!':
            slides.push_back(SlideItem{value, "", "", "", false});
            started = true;
            break;
        case '@': if (started) slides.back().Title = value, slides.back().HasTitleLine = true; break;
        case '$': if (started) slides.back().Date = value, slides.back().HasDateLine = true; break;
        case '#': if (started) slides.back().Memo = value, slides.back().HasMemoLine = true; break;
        default: break;  // comments
    }
}
}  // namespace

std::vector<SlideItem> ParseList(const std::string& text) {
    std::vector<SlideItem> slides;
    bool started = false;
    size_t start = 0;
    // A UTF-8 byte order mark would otherwise stand as the first line's tag.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (end < text.size() && !line.empty() && line.back() == '\r') line.pop_back();
        start = end + 1;
        const std::string decoded = DecodeListLine(line);
        for (size_t at = 0; at < decoded.size();) {
            const size_t next = Utf8Prefix(decoded, at, kListPieceLength);
            ApplyLine(decoded.substr(at, next - at), slides, started);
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

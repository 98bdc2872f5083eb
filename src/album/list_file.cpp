#include "list_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>
#include <thread>

#include "text_encoding.h"

namespace {
// Where the slides of a list go: plain values, or each slide on its own (the album's form),
// made in place rather than moved there afterwards.
struct ValueSlides {
    std::vector<SlideItem>& Slides;
    void Reserve(size_t count) { Slides.reserve(count); }
    SlideItem& New() { return Slides.emplace_back(); }
    SlideItem& Back() { return Slides.back(); }
};
struct OwnedSlides {
    std::vector<std::unique_ptr<SlideItem>>& Slides;
    void Reserve(size_t count) { Slides.reserve(Slides.size() + count); }
    SlideItem& New() { return *Slides.emplace_back(std::make_unique<SlideItem>()); }
    SlideItem& Back() { return *Slides.back(); }
};

template <typename Sink>
void ApplyLine(std::string_view piece, Sink& slides, bool& started) {
    if (piece.empty()) return;
    const std::string_view value = piece.substr(1);
    switch (piece[0]) {
        case '!':
            slides.New().Path = value;
            started = true;
            break;
        case '@': if (started) slides.Back().Title = value, slides.Back().HasTitleLine = true; break;
        case '$': if (started) slides.Back().Date = value, slides.Back().HasDateLine = true; break;
        case '#': if (started) slides.Back().Memo = value, slides.Back().HasMemoLine = true; break;
        default: break;  // comments
    }
}

// A line of plain ASCII short enough to be one piece: most lines of most lists, taken
// as they are (a list of a million lines is read in a fraction of a second). Eight bytes
// are looked at a time.
bool PlainShortLine(std::string_view line) {
    if (line.size() > kListPieceLength) return false;
    const char* p = line.data();
    size_t n = line.size();
    uint64_t high = 0;
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        high |= word;
    }
    for (; n > 0; ++p, --n) high |= static_cast<unsigned char>(*p);
    return (high & 0x8080808080808080ull) == 0;
}

// The number of slides of the text, for the room they take: a '!' at the start of a line.
size_t CountSlides(std::string_view text) {
    size_t count = !text.empty() && text[0] == '!' ? 1 : 0;
    for (const char* p = text.data(), *end = p + text.size();;) {
        p = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        if (!p || ++p == end) break;
        count += *p == '!';
    }
    return count;
}

// `first`: the text is the file's beginning (where a byte order mark may be).
template <typename Sink>
void Parse(std::string_view text, Sink slides, bool first) {
    bool started = false;
    size_t start = 0;
    // A UTF-8 byte order mark would otherwise stand as the first line's tag.
    if (first && text.substr(0, 3) == "\xEF\xBB\xBF") start = 3;
    slides.Reserve(CountSlides(text.substr(start)));
    while (start < text.size()) {
        const void* newline = std::memchr(text.data() + start, '\n', text.size() - start);
        const size_t end = newline ? size_t(static_cast<const char*>(newline) - text.data()) : text.size();
        std::string_view line = text.substr(start, end - start);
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
}

// A large list is read in parts on several threads: most of its cost is the memory of a
// million slides, first touched, which the cores take on side by side (up to four: past
// that the threads mostly wait for each other's growing heaps). Parts begin where a line
// begins with '!', so each is read exactly as it would be in the whole text (its caption
// lines follow its own slides).
constexpr size_t kBytesPerPart = size_t(4) << 20;
constexpr size_t kMaxParts = 4;

std::vector<std::string_view> SplitAtSlides(std::string_view text) {
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t parts = std::min({kMaxParts, cores, text.size() / kBytesPerPart});
    std::vector<std::string_view> out;
    size_t begin = 0;
    for (size_t k = 1; k < parts; ++k) {
        size_t at = std::max(begin, text.size() / parts * k);
        for (;;) {
            const void* newline = at < text.size() ? std::memchr(text.data() + at, '\n', text.size() - at) : nullptr;
            at = newline ? size_t(static_cast<const char*>(newline) - text.data()) + 1 : text.size();
            if (at >= text.size() || text[at] == '!') break;
        }
        if (at >= text.size()) break;
        out.push_back(text.substr(begin, at - begin));
        begin = at;
    }
    out.push_back(text.substr(begin));
    return out;
}
}  // namespace

std::vector<SlideItem> ParseList(const std::string& text) {
    std::vector<SlideItem> slides;
    Parse(text, ValueSlides{slides}, true);
    return slides;
}

void ParseListInto(const std::string& text, std::vector<std::unique_ptr<SlideItem>>& slides) {
    const std::vector<std::string_view> parts = SplitAtSlides(text);
    if (parts.size() == 1) {
        Parse(text, OwnedSlides{slides}, true);
        return;
    }
    std::vector<std::vector<std::unique_ptr<SlideItem>>> made(parts.size());
    std::vector<std::thread> workers;
    std::vector<size_t> inline_;  // parts no thread could be made for
    for (size_t k = 1; k < parts.size(); ++k) {
        try {
            workers.emplace_back([&parts, &made, k] { Parse(parts[k], OwnedSlides{made[k]}, false); });
        } catch (const std::system_error&) {
            inline_.push_back(k);
        }
    }
    Parse(parts[0], OwnedSlides{made[0]}, true);
    for (const size_t k : inline_) Parse(parts[k], OwnedSlides{made[k]}, false);
    for (std::thread& worker : workers) worker.join();
    size_t total = slides.size();
    for (const auto& part : made) total += part.size();
    slides.reserve(total);
    for (auto& part : made) slides.insert(slides.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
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

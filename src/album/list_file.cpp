#include "list_file.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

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
        case '@': if (started) slides.back().Title = value; break;
        case '$': if (started) slides.back().Date = value; break;
        case '#': if (started) slides.back().Memo = value; break;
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

std::optional<std::vector<SlideItem>> ReadListFile(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return ParseList(buffer.str());
}

/*
 * Tells UTF-8 from Windows-1252 and turns either into UTF-8. DecodeListLine tests the whole line
 * with IsValidUtf8 and returns it unchanged when it passes; otherwise Windows1252ToUtf8 converts
 * it byte by byte through Append. One malformed sequence is therefore enough to have the whole
 * line read as Windows-1252. Utf8Prefix stands apart: it steps through text already in UTF-8 and
 * validates nothing.
 */
#include "text_encoding.h"

#include <cstdint>

namespace {
// Windows-1252 bytes 0x80-0x9F; 0 where the code page leaves a byte undefined (those
// are taken as the C1 control of the same value).
constexpr uint16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Writes forms of one to three bytes, so c must be below 0x10000; the largest value passed here is
// 0x2122. For example 0x20AC becomes E2 82 AC.
void Append(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}
}  // namespace

bool IsValidUtf8(const std::string& text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        size_t length;
        uint32_t code;
        if (c < 0x80) { ++i; continue; }
        else if ((c & 0xE0) == 0xC0) length = 2, code = c & 0x1F;
        else if ((c & 0xF0) == 0xE0) length = 3, code = c & 0x0F;
        else if ((c & 0xF8) == 0xF0) length = 4, code = c & 0x07;
        else return false;
        // Checked before the loop below, which would otherwise read past the end when a sequence
        // is cut short.
        if (i + length > n) return false;
        for (size_t k = 1; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            code = code << 6 | (p[i + k] & 0x3F);
        }
        // No overlong forms, no surrogates, nothing past U+10FFFF.
        static constexpr uint32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
        // The bytes C0 AF decode to 0x2F, below the 0x80 that two bytes must reach, and are
        // refused.
        if (code < kMinimum[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

std::string Windows1252ToUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (unsigned char c : text) {
        // Byte 0x80 becomes U+20AC; 0x81 has a 0 in the table and stays U+0081.
        if (c >= 0x80 && c < 0xA0) Append(out, kHigh[c - 0x80] ? kHigh[c - 0x80] : c);
        else Append(out, c);
    }
    return out;
}

std::string DecodeListLine(const std::string& line) { return IsValidUtf8(line) ? line : Windows1252ToUtf8(line); }

// Returns a byte offset, not text. In "aéb" from 0, a count of 2 gives 3, as é takes two bytes. A
// start at or past the end comes back unchanged.
size_t Utf8Prefix(const std::string& text, size_t start, size_t count) {
    size_t i = start;
    for (size_t k = 0; k < count && i < text.size(); ++k) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
    return i;
}

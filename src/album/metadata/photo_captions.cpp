/*
 * Chooses a photo's title, date and memo from fields already read, and writes dates in one fixed
 * form or in Italian words. Texts are cleaned before they are compared or kept, so padding and
 * line breaks do not decide which field wins. Dates go through NormaliseDateTime, whose fixed
 * positions ItalianDate relies on when it cuts out the parts.
 */
#include "photo_captions.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

namespace {
std::string Clean(std::string_view text) {
    // Line breaks and other control characters become blanks; blanks (and the NULs some
    // cameras pad with) around it go.
    std::string out;
    for (char c : text) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? ' ' : c;
    const size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The first of the texts that is a real one, cleaned.
template <typename... Texts>
std::string FirstReal(const Texts&... texts) {
    // The fold runs left to right and does nothing more once a text is found, so the order of the
    // arguments is the order of preference.
    std::string found;
    ((found.empty() && !IsPlaceholderText(texts) ? (found = Clean(texts), 0) : 0), ...);
    return found;
}

// The bounds test comes first, so callers may ask about positions past the end of a short text.
bool Digits(std::string_view s, size_t at, size_t n) {
    if (at + n > s.size()) return false;
    for (size_t i = at; i < at + n; ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

int Number(std::string_view s, size_t at, size_t n) {
    int v = 0;
    for (size_t i = at; i < at + n; ++i) v = v * 10 + (s[i] - '0');
    return v;
}

constexpr std::array<const char*, 12> kMonths = {"gennaio", "febbraio", "marzo",     "aprile",  "maggio",   "giugno",
                                                 "luglio",  "agosto",   "settembre", "ottobre", "novembre", "dicembre"};

// February has 29 days in 2000 and 2024 but 28 in 1900. The month must be 1 to 12, as it indexes
// the table.
int DaysIn(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}
}  // namespace

bool IsPlaceholderText(std::string_view text) {
    const std::string t = Upper(Clean(text));
    if (t.empty()) return true;
    static const std::array<std::string_view, 26> kPlaceholders = {
        "OLYMPUS DIGITAL CAMERA", "SONY DSC", "DIGITAL CAMERA", "KONICA MINOLTA DIGITAL CAMERA",
        "MINOLTA DIGITAL CAMERA", "NIKON DIGITAL CAMERA", "SAMSUNG CSC", "SAMSUNG DIGITAL CAMERA",
        "KODAK DIGITAL STILL CAMERA", "CASIO DIGITAL CAMERA", "FUJIFILM DIGITAL CAMERA", "PANASONIC DIGITAL CAMERA",
        "SANYO DIGITAL CAMERA", "RICOH DIGITAL CAMERA", "PENTAX DIGITAL CAMERA", "LEICA DIGITAL CAMERA",
        "EXIF_JPEG_PICTURE", "DEFAULT", "UNTITLED", "NO TITLE", "NO DESCRIPTION", "DESCRIPTION", "IMAGE",
        "PICTURE", "PHOTO", "CAMERA",
    };
    for (std::string_view p : kPlaceholders)
        if (t == p) return true;
    // "<Digimax i5, Samsung #1>" and the like; texts of question marks (lost characters).
    if (t.front() == '<' && t.back() == '>') return true;
    return t.find_first_not_of("? ") == std::string::npos;
}

PhotoCaptions CaptionsOf(const PhotoFields& f) {
    PhotoCaptions c;
    c.Title = FirstReal(f.XmpTitle, f.IptcObjectName, f.ExifImageDescription);
    // The first date that gives a result wins even if it is less exact: "2026:00:00 00:00:00"
    // becomes "2026", and the later fields are not tried.
    for (const std::string* date : {&f.ExifDateTimeOriginal, &f.ExifCreateDate, &f.XmpDateCreated}) {
        c.TakenAt = NormaliseDateTime(*date);
        if (!c.TakenAt.empty()) break;
    }
    c.Memo = FirstReal(f.XmpDescription, f.ExifUserComment, f.IptcCaption);
    if (c.Memo == c.Title) c.Memo.clear();  // tools often copy one field into the other
    return c;
}

std::string TitleFromFileName(const std::string& path) {
    std::string name = path.substr(path.find_last_of('/') + 1);
    const size_t dot = name.find_last_of('.');
    // A dot in first place belongs to the name: ".jpg" stays ".jpg", while "a.b.jpg" becomes
    // "a.b".
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    for (char& c : name)
        if (c == '_') c = ' ';
    return Clean(name);
}

std::string NormaliseDateTime(std::string_view text) {
    const std::string t = Clean(text);
    // YYYY, then -MM or :MM, then -DD or :DD, then ' ' or 'T' and HH:MM[:SS].
    if (!Digits(t, 0, 4)) return "";
    const int year = Number(t, 0, 4);
    if (year < 1800 || year > 9999) return "";  // "0000:00:00 00:00:00" and the like
    std::string out = t.substr(0, 4);
    auto separator = [&](size_t at) { return at < t.size() && (t[at] == '-' || t[at] == ':'); };
    // A bare year is accepted, but "20261218" and "2026-1" give nothing, as what follows the year
    // is not a separator and two digits.
    if (!separator(4) || !Digits(t, 5, 2)) return t.size() == 4 ? out : "";
    const int month = Number(t, 5, 2);
    if (month < 1 || month > 12) return out;
    out += "-" + t.substr(5, 2);
    if (!separator(7) || !Digits(t, 8, 2)) return out;
    const int day = Number(t, 8, 2);
    // An impossible day leaves year and month: "2026-02-30" becomes "2026-02".
    if (day < 1 || day > DaysIn(year, month)) return t.substr(0, 4) + "-" + t.substr(5, 2);
    out += "-" + t.substr(8, 2);
    // Sixteen characters reach the end of HH:MM, so the positions tested here exist. Without a
    // readable time the date alone is returned.
    if (t.size() < 16 || (t[10] != ' ' && t[10] != 'T') || !Digits(t, 11, 2) || t[13] != ':' || !Digits(t, 14, 2))
        return out;
    const int hour = Number(t, 11, 2), minute = Number(t, 14, 2);
    if (hour > 23 || minute > 59) return out;
    int second = 0;
    // Missing seconds become 00, and a leap second, 60, becomes 59. A zone such as "+01:00" is
    // ignored and the hour is not shifted.
    if (t.size() >= 19 && t[16] == ':' && Digits(t, 17, 2)) second = std::min(Number(t, 17, 2), 59);
    char time[16];
    std::snprintf(time, sizeof time, " %02d:%02d:%02d", hour, minute, second);
    return out + time;
}

std::string ItalianDate(const std::string& takenAt, bool withTime) {
    const std::string t = NormaliseDateTime(takenAt);
    if (t.empty()) return "";
    // The length tells the form: 4 for a year, 7 with the month, 10 with the day, 19 with the
    // time.
    if (t.size() == 4) return t;
    const std::string month = kMonths[size_t(Number(t, 5, 2) - 1)];
    if (t.size() == 7) return month + " " + t.substr(0, 4);
    std::string out = std::to_string(Number(t, 8, 2)) + " " + month + " " + t.substr(0, 4);
    if (withTime && t.size() >= 16) out += ", ore " + t.substr(11, 5);
    return out;
}

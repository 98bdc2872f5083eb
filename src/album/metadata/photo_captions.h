// A photo's captions from its own data, as photo tools read them: which field wins, which
// texts are cameras' placeholders, and the date as Italians write it.
#pragma once

#include <string>
#include <string_view>

// The caption fields of a photo's metadata, as UTF-8 texts; empty where the photo has none.
struct PhotoFields {
    std::string XmpTitle;              // dc:title (its default language)
    std::string IptcObjectName;        // IPTC 2:05
    std::string ExifImageDescription;  // EXIF 0x010E
    std::string ExifDateTimeOriginal;  // EXIF 0x9003, "YYYY:MM:DD HH:MM:SS"
    std::string ExifCreateDate;        // EXIF 0x9004 (DateTimeDigitized)
    std::string XmpDateCreated;        // photoshop:DateCreated, ISO 8601
    std::string XmpDescription;        // dc:description (its default language)
    std::string ExifUserComment;       // EXIF 0x9286, its character-code prefix decoded
    std::string IptcCaption;           // IPTC 2:120
};

struct PhotoCaptions {
    std::string Title;    // empty: none in the photo
    std::string TakenAt;  // "YYYY-MM-DD HH:MM:SS", "YYYY-MM-DD", "YYYY-MM" or "YYYY"; empty: unknown
    std::string Memo;
};

// Title: dc:title, then IPTC Object Name, then EXIF ImageDescription; date: EXIF
// DateTimeOriginal, then CreateDate, then photoshop:DateCreated; memo: dc:description,
// then EXIF UserComment, then IPTC Caption. Placeholders and blank texts count as none,
// line breaks become blanks, and a memo that only repeats the title is dropped.
PhotoCaptions CaptionsOf(const PhotoFields& fields);

// The texts cameras write where the user wrote nothing ("OLYMPUS DIGITAL CAMERA",
// "SONY DSC", blanks, ...).
bool IsPlaceholderText(std::string_view text);

// The file name without its folder and ending, '_' shown as a blank: "Al_mare.jpg" is
// "Al mare".
std::string TitleFromFileName(const std::string& path);

// An EXIF or XMP date ("2026:12:18 14:05:33", "2026-12-18T14:05:33+01:00", "2026-12")
// in the form of PhotoCaptions::TakenAt; empty when it is no real date.
std::string NormaliseDateTime(std::string_view text);

// "18 dicembre 2026", with the time "18 dicembre 2026, ore 14:05"; "dicembre 2026" and
// "2026" for a month or a year alone; empty for an empty or malformed date.
std::string ItalianDate(const std::string& takenAt, bool withTime);

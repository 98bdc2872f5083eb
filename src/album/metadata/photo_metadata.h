// Reading a photo's caption fields (EXIF, IPTC, XMP) from its file with exiv2: JPEG, TIFF,
// PNG (its eXIf chunk and XMP text), WebP, camera RAW; HEIC and AVIF through libheif's
// Exif and XMP items, JPEG XL through its "Exif" and "xml " boxes, both handed to exiv2's
// parsers. Texts come out as UTF-8 (a text that is not valid UTF-8 is taken as
// Windows-1252, as older tools wrote them). Nothing throws; thread-safe.
#pragma once

#include <string>

#include "photo_captions.h"

// False, with `fields` empty, when the file cannot be read or holds no metadata.
bool ReadPhotoFields(const std::string& path, PhotoFields& fields);

// The captions of the photo (CaptionsOf of its fields).
PhotoCaptions ReadPhotoCaptions(const std::string& path);

// Only when the photo was taken (for ordering an album by date); empty when unknown.
std::string ReadTakenAt(const std::string& path);

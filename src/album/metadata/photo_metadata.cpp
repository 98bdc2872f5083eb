/*
 * Reads a photo's caption fields with exiv2, and with libheif's help for HEIF photos.
 * ReadPhotoFields chooses a path by the first bytes: HEIF and JPEG XL files have their Exif and
 * XMP blocks cut out here and parsed from memory, other files go to exiv2 whole, and a PNG may get
 * a second look at its chunks. ReadPhotoCaptions passes the fields on to CaptionsOf. ReadTakenAt
 * tries a JPEG's EXIF segment first and falls back to the full read. SetUpExiv2 has to run before
 * the parsing, which shares one lock for XMP.
 */
#include "photo_metadata.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <exiv2/exiv2.hpp>
#include <memory>
#include <mutex>
#include <vector>

#include "heif_library.h"
#include "text_encoding.h"

namespace {
constexpr int64_t kMaxBoxBytes = int64_t(16) << 20;  // a metadata block larger than this is not read

// exiv2's XMP toolkit is not thread-safe by itself; exiv2 calls LockXmp around its use, with true
// to take this lock and false to release it.
std::mutex XmpLock;
void LockXmp(void*, bool lock) {
    if (lock) XmpLock.lock();
    else XmpLock.unlock();
}

// Runs once per process, since XmpParser::initialize must not run in several threads at a time.
// ReadPhotoFields and ReadTakenAt call it before their other exiv2 work. enableBMFF is for ISO
// media files that KindOf leaves as Other, such as CR3.
void SetUpExiv2() {
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize(LockXmp, nullptr);
        Exiv2::enableBMFF(true);
    });
}

// A text with its trailing NULs gone (EXIF ASCII values keep their terminator).
std::string Trimmed(std::string text) {
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}

std::string LangAlt(const Exiv2::XmpData& xmp, const char* key) {
    const auto it = xmp.findKey(Exiv2::XmpKey(key));
    if (it == xmp.end()) return "";
    // toString on a language alternative would put lang="x-default" in front of the text, so the
    // text is taken from the map: the default language, or else the first entry.
    if (const auto* alt = dynamic_cast<const Exiv2::LangAltValue*>(&it->value())) {
        const auto found = alt->value_.find("x-default");
        if (found != alt->value_.end()) return found->second;
        return alt->value_.empty() ? "" : alt->value_.begin()->second;
    }
    return it->toString();
}

void FromExif(const Exiv2::ExifData& exif, PhotoFields& f) {
    auto text = [&](const char* key) {
        const auto it = exif.findKey(Exiv2::ExifKey(key));
        return it == exif.end() ? std::string() : DecodeListLine(Trimmed(it->toString()));
    };
    f.ExifImageDescription = text("Exif.Image.ImageDescription");
    f.ExifDateTimeOriginal = text("Exif.Photo.DateTimeOriginal");
    f.ExifCreateDate = text("Exif.Photo.DateTimeDigitized");
    const auto comment = exif.findKey(Exiv2::ExifKey("Exif.Photo.UserComment"));
    if (comment != exif.end()) {
        if (const auto* value = dynamic_cast<const Exiv2::CommentValue*>(&comment->value()))
            f.ExifUserComment = DecodeListLine(Trimmed(value->comment()));  // the character-code prefix decoded
        else
            f.ExifUserComment = DecodeListLine(Trimmed(comment->toString()));
    }
}

void FromIptc(const Exiv2::IptcData& iptc, PhotoFields& f) {
    // Texts are UTF-8 when the envelope says so (ESC % G), and then as the bytes decide.
    auto text = [&](const char* key) {
        const auto it = iptc.findKey(Exiv2::IptcKey(key));
        return it == iptc.end() ? std::string() : DecodeListLine(it->toString());
    };
    f.IptcObjectName = text("Iptc.Application2.ObjectName");
    f.IptcCaption = text("Iptc.Application2.Caption");
}

void FromXmp(const Exiv2::XmpData& xmp, PhotoFields& f) {
    f.XmpTitle = LangAlt(xmp, "Xmp.dc.title");
    f.XmpDescription = LangAlt(xmp, "Xmp.dc.description");
    const auto date = xmp.findKey(Exiv2::XmpKey("Xmp.photoshop.DateCreated"));
    if (date != xmp.end()) f.XmpDateCreated = date->toString();
}

// An Exif block as HEIF items and JPEG XL boxes hold it: a 4-byte offset to the TIFF
// header, then the TIFF structure.
void FromExifBlock(const std::vector<uint8_t>& block, PhotoFields& f) {
    if (block.size() < 8) return;
    // The offset counts from the end of its own four bytes, hence the 4 added below: 00 00 00 06
    // followed by "Exif\0\0" gives 10, where the TIFF header starts. The casts keep the top byte's
    // shift out of int.
    size_t offset = size_t(block[0]) << 24 | size_t(block[1]) << 16 | size_t(block[2]) << 8 | block[3];
    offset += 4;
    // Some writers leave out the offset, or put "Exif\0\0" first.
    if (offset >= block.size()) offset = 4;
    // An offset of 0 in front of "Exif\0\0" points at that marker, so 4 becomes 10 and the decoder
    // starts at the TIFF header.
    if (block.size() >= offset + 6 && std::memcmp(block.data() + offset, "Exif\0\0", 6) == 0) offset += 6;
    Exiv2::ExifData exif;
    Exiv2::ExifParser::decode(exif, block.data() + offset, uint32_t(block.size() - offset));
    FromExif(exif, f);
}

void FromXmpPacket(const std::string& packet, PhotoFields& f) {
    Exiv2::XmpData xmp;
    if (Exiv2::XmpParser::decode(xmp, packet) == 0) FromXmp(xmp, f);
}

bool ReadAll(const std::string& path, std::vector<uint8_t>& bytes, int64_t limit) {
    // O_NONBLOCK keeps the open from waiting on a named pipe with no writer. Type and size are
    // then checked on the open descriptor, so they belong to the file that is read.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > limit) {
        close(fd);
        return false;
    }
    bytes.resize(size_t(info.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
        // A read error or a file that has become shorter ends the loop, and the bytes so far are
        // the result. Callers therefore check bounds against the vector's size.
        if (n <= 0) break;
        done += size_t(n);
    }
    close(fd);
    bytes.resize(done);
    return true;
}

bool StartsWith(const uint8_t* head, size_t n, const char* magic, size_t m) { return n >= m && std::memcmp(head, magic, m) == 0; }

enum class Kind { Other, Heif, Jxl, Png };

// Goes by content, not by file ending. A file that cannot be opened or has under 12 bytes is
// Other, and ReadPhotoFields then decides about it.
Kind KindOf(const std::string& path) {
    uint8_t head[16] = {};
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Kind::Other;
    const ssize_t n = read(fd, head, sizeof head);
    close(fd);
    if (n < 12) return Kind::Other;
    if (StartsWith(head, size_t(n), "\x89PNG\r\n\x1a\n", 8)) return Kind::Png;
    if (std::memcmp(head, "\0\0\0\x0cJXL \r\n\x87\n", 12) == 0) return Kind::Jxl;
    if (std::memcmp(head + 4, "ftyp", 4) == 0) {
        static const char* kBrands[] = {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1", "avif", "avis"};
        for (const char* brand : kBrands)
            if (std::memcmp(head + 8, brand, 4) == 0) return Kind::Heif;
    }
    return Kind::Other;
}

bool FromHeif(const std::string& path, PhotoFields& f) {
    const HeifLibrary* heif = Libheif();
    if (!heif) return false;
    heif_context* context = heif->ContextAlloc();
    if (!context) return false;
    bool any = false;
    if (heif->ContextReadFromFile(context, path.c_str(), nullptr).code == heif_error_Ok) {
        heif_image_handle* handle = nullptr;
        if (heif->ContextGetPrimaryImageHandle(context, &handle).code == heif_error_Ok) {
            const int count = heif->HandleGetNumberOfMetadataBlocks(handle, nullptr);
            std::vector<heif_item_id> ids(size_t(std::max(count, 0)));
            heif->HandleGetListOfMetadataBlockIds(handle, nullptr, ids.data(), count);
            for (heif_item_id id : ids) {
                const size_t size = heif->HandleGetMetadataSize(handle, id);
                if (size == 0 || int64_t(size) > kMaxBoxBytes) continue;
                std::vector<uint8_t> block(size);
                if (heif->HandleGetMetadata(handle, id, block.data()).code != heif_error_Ok) continue;
                // XMP has no item type of its own in HEIF: it is a "mime" item known by its
                // content type, which is tested for null before the comparison.
                const std::string type = heif->HandleGetMetadataType(handle, id);
                const char* content = heif->HandleGetMetadataContentType(handle, id);
                if (type == "Exif") {
                    FromExifBlock(block, f);
                    any = true;
                } else if (type == "mime" && content && std::strcmp(content, "application/rdf+xml") == 0) {
                    PhotoFields xmp;
                    FromXmpPacket(std::string(block.begin(), block.end()), xmp);
                    f.XmpTitle = xmp.XmpTitle, f.XmpDescription = xmp.XmpDescription, f.XmpDateCreated = xmp.XmpDateCreated;
                    any = true;
                }
            }
            heif->HandleRelease(handle);
        }
    }
    heif->ContextFree(context);
    return any;
}

uint64_t BigEndian(const uint8_t* p, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | p[i];
    return v;
}

// The top-level boxes of a JPEG XL container: "Exif" and "xml " (uncompressed ones; a
// "brob" box, Brotli-compressed, is passed over).
bool FromJxl(const std::string& path, PhotoFields& f) {
    std::vector<uint8_t> file;
    if (!ReadAll(path, file, int64_t(1) << 30)) return false;
    bool any = false;
    size_t at = 0;
    // A box starts with a 4-byte size, which includes the header, and a 4-byte type. Size 1 means
    // that a 64-bit size follows the type, 0 that the box runs to the end of the file.
    while (at + 8 <= file.size()) {
        uint64_t size = BigEndian(&file[at], 4);
        size_t header = 8;
        if (size == 1) {
            if (at + 16 > file.size()) break;
            size = BigEndian(&file[at + 8], 8);
            header = 16;
        } else if (size == 0) {
            size = file.size() - at;
        }
        // A size below the header could leave `at` standing still or turn the ranges below
        // backwards; one past the end would read outside the file. Subtracting `at` cannot wrap,
        // as the loop condition keeps it below the file's size.
        if (size < header || size > file.size() - at) break;
        const char* type = reinterpret_cast<const char*>(&file[at + 4]);
        if (int64_t(size) <= kMaxBoxBytes) {
            if (std::memcmp(type, "Exif", 4) == 0) {
                FromExifBlock(std::vector<uint8_t>(file.begin() + long(at + header), file.begin() + long(at + size)), f);
                any = true;
            } else if (std::memcmp(type, "xml ", 4) == 0) {
                PhotoFields xmp;
                FromXmpPacket(std::string(file.begin() + long(at + header), file.begin() + long(at + size)), xmp);
                f.XmpTitle = xmp.XmpTitle, f.XmpDescription = xmp.XmpDescription, f.XmpDateCreated = xmp.XmpDateCreated;
                any = true;
            }
        }
        at += size_t(size);
    }
    return any;
}

// A PNG's "eXIf" chunk, for readers that do not look for it.
bool FromPngExifChunk(const std::string& path, PhotoFields& f) {
    std::vector<uint8_t> file;
    if (!ReadAll(path, file, int64_t(1) << 30)) return false;
    size_t at = 8;
    while (at + 12 <= file.size()) {
        const uint64_t length = BigEndian(&file[at], 4);
        // A chunk is length, type, data and CRC, so 12 bytes besides the data: an IHDR of 13 bytes
        // at 8 puts the next chunk at 33. The loop condition keeps this subtraction from wrapping.
        if (length > file.size() - at - 12) break;
        if (std::memcmp(&file[at + 4], "eXIf", 4) == 0) {
            std::vector<uint8_t> block(4, 0);  // an offset of 0 to the TIFF header
            block.insert(block.end(), file.begin() + long(at + 8), file.begin() + long(at + 8 + length));
            FromExifBlock(block, f);
            return true;
        }
        // The search ends at the picture data, so an "eXIf" chunk behind it is not found.
        if (std::memcmp(&file[at + 4], "IDAT", 4) == 0 || std::memcmp(&file[at + 4], "IEND", 4) == 0) break;
        at += size_t(length) + 12;
    }
    return false;
}

// A field added to PhotoFields must be tested here too, or a photo with that field alone counts as
// having none.
bool Empty(const PhotoFields& f) {
    return f.XmpTitle.empty() && f.IptcObjectName.empty() && f.ExifImageDescription.empty() &&
           f.ExifDateTimeOriginal.empty() && f.ExifCreateDate.empty() && f.XmpDateCreated.empty() &&
           f.XmpDescription.empty() && f.ExifUserComment.empty() && f.IptcCaption.empty();
}
}  // namespace

bool ReadPhotoFields(const std::string& path, PhotoFields& fields) {
    fields = {};
    SetUpExiv2();
    try {
        const Kind kind = KindOf(path);
        if (kind == Kind::Heif) {
            FromHeif(path, fields);
        } else if (kind == Kind::Jxl) {
            FromJxl(path, fields);
        } else {
            struct stat info {};
            // Checked before exiv2 opens the path, since opening a pipe could block.
            if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
            Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
            if (image.get()) {
                image->readMetadata();
                FromExif(image->exifData(), fields);
                FromIptc(image->iptcData(), fields);
                FromXmp(image->xmpData(), fields);
            }
            // The chunk is read only when exiv2 found neither an original date nor a description.
            // Just the four EXIF values are taken from it, so IPTC and XMP stay as exiv2 read
            // them.
            if (kind == Kind::Png && fields.ExifDateTimeOriginal.empty() && fields.ExifImageDescription.empty()) {
                PhotoFields chunk;
                if (FromPngExifChunk(path, chunk)) {
                    fields.ExifImageDescription = chunk.ExifImageDescription;
                    fields.ExifDateTimeOriginal = chunk.ExifDateTimeOriginal;
                    fields.ExifCreateDate = chunk.ExifCreateDate;
                    fields.ExifUserComment = chunk.ExifUserComment;
                }
            }
        }
    } catch (...) {
        // A file exiv2 cannot make sense of has no captions for us: keep what was read.
    }
    // True also after an exception, if some field was filled before it.
    return !Empty(fields);
}

PhotoCaptions ReadPhotoCaptions(const std::string& path) {
    PhotoFields fields;
    ReadPhotoFields(path, fields);
    return CaptionsOf(fields);
}

namespace {
// A JPEG's EXIF block alone (its APP1 "Exif" segment, found by the JPEG markers before the
// picture data), for the date: the XMP packet, whose parsing is most of a full read and
// runs one at a time, is only read when the EXIF block has no date.
bool JpegExifDate(const std::string& path, std::string& takenAt) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    uint8_t head[4];
    // Past the two bytes FF D8 that open a JPEG. pread takes explicit positions, so the data of
    // unwanted segments is skipped without being read.
    off_t at = 2;
    bool found = false;
    if (pread(fd, head, 2, 0) == 2 && head[0] == 0xFF && head[1] == 0xD8) {
        for (int segments = 0; segments < 64; ++segments) {
            if (pread(fd, head, 4, at) != 4 || head[0] != 0xFF) break;
            const int marker = head[1];
            // The length includes its own two bytes but not the marker: 16 means 14 bytes of data
            // from at + 4, and the next marker 18 bytes after this one.
            const size_t length = size_t(head[2]) << 8 | head[3];
            if (marker == 0xDA || marker == 0xD9 || length < 2) break;  // the picture data: no EXIF before it
            // Over 8 means at least 7 bytes of data, enough for the 6-byte comparison. XMP also
            // comes in APP1 segments, so one without the Exif mark is passed over.
            if (marker == 0xE1 && length > 8) {
                std::vector<uint8_t> segment(length - 2);
                if (pread(fd, segment.data(), segment.size(), at + 4) != ssize_t(segment.size())) break;
                if (std::memcmp(segment.data(), "Exif\0\0", 6) == 0) {
                    PhotoFields f;
                    Exiv2::ExifData exif;
                    Exiv2::ExifParser::decode(exif, segment.data() + 6, uint32_t(segment.size() - 6));
                    FromExif(exif, f);
                    // Same order and rules as in CaptionsOf, so the short way and the full read
                    // prefer the same field. The first Exif segment decides; later ones are not
                    // looked at.
                    takenAt = NormaliseDateTime(f.ExifDateTimeOriginal);
                    if (takenAt.empty()) takenAt = NormaliseDateTime(f.ExifCreateDate);
                    found = !takenAt.empty();
                    break;
                }
            }
            at += off_t(length) + 2;
        }
    }
    close(fd);
    return found;
}
}  // namespace

std::string ReadTakenAt(const std::string& path) {
    SetUpExiv2();
    std::string takenAt;
    try {
        if (JpegExifDate(path, takenAt)) return takenAt;
    } catch (...) {
    }
    // Reached for files other than JPEG, for a JPEG whose EXIF block gives no date, and after an
    // exception above.
    return ReadPhotoCaptions(path).TakenAt;
}

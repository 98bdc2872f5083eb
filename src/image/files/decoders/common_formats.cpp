/*
 * Sniffs a file's first 16 bytes, picks a row of a fixed table of probes, and turns it into a
 * decoder entry fetched from a shared library. KindOf finds the row, Load opens the library behind
 * it, and CommonFormatOf hands the entry out. TIFF-structured files have no library of their own
 * in the table: GoesToLibraw decides between libtiff and a combined entry that tries libraw first.
 * The static Plugin objects are the state shared by all threads, filled once each under their
 * once_flag.
 */
#include "common_formats.h"

#include <dlfcn.h>

#include <mutex>

#include "parallel_rows.h"
#include "plugin_support.h"
#include "raw_kind.h"

namespace decoders {

namespace {

// A per-format plug-in, loaded on first use and kept to the end of the process.
struct Plugin {
    explicit Plugin(const char* file) : File(file) {}
    const char* File;
    std::once_flag Once;
    // Stays null for good when loading failed, since call_once does not run the load a second
    // time.
    const Format* Entry = nullptr;
    WbqSetColourManagementFn SetColourManagement = nullptr;
};

// Static objects, so that the constexpr table of kinds can hold their addresses.
Plugin jpeg{"wbqjpg32.so"}, png{"wbqpng32.so"}, gif{"wbqgif32.so"}, tiff{"wbqtif32.so"}, raw{"wbqdng32.so"},
    heif{"wbqheic32.so"}, jxl{"wbqjxl32.so"}, webp{"wbqwebp32.so"}, bmp{"wbqbmp32.so"};

const Format* Load(Plugin& plugin) {
    std::call_once(plugin.Once, [&plugin] {
        const std::string& folder = CommonFolder();
        if (folder.empty()) return;
        // RTLD_NOW makes a library with an unresolved symbol fail here instead of in the middle of
        // a decode; RTLD_LOCAL keeps its symbols out of the lookups of libraries loaded later.
        void* library = dlopen((folder + "/" + plugin.File).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) return;
        // The plug-in works on the band threads this library was given: one set per process.
        using UseBandRunnerFn = void (*)(parallel_rows_detail::RunFunction);
        // Optional, and done before the entry is asked for; a plug-in without this symbol is still
        // accepted.
        if (auto use = reinterpret_cast<UseBandRunnerFn>(dlsym(library, "wbqUseBandRunner"))) use(&parallel_rows_detail::Run);
        auto entry = reinterpret_cast<FormatEntryFn>(dlsym(library, "wbqFormatEntry"));
        plugin.SetColourManagement = reinterpret_cast<WbqSetColourManagementFn>(dlsym(library, "wbqSetColourManagement"));
        plugin.Entry = entry ? static_cast<const Format*>(entry(kFormatEntryLayout)) : nullptr;
        if (!plugin.Entry) dlclose(library);
    });
    // Outside call_once because InkThroughProfile belongs to the thread: the setting is passed on
    // at each Load, not only at the first. Entry is tested too, as after a failed load the
    // function pointer may lead into a library already closed.
    if (plugin.Entry && plugin.SetColourManagement) plugin.SetColourManagement(InkThroughProfile ? 1 : 0);
    return plugin.Entry;
}

// A TIFF-structured file that goes to libraw: libraw reads it, and libtiff when libraw
// refuses it. libraw delivers sRGB.
bool RawThenTiffHeader(const Source& source, Info& info) {
    if (const Format* r = Load(raw); r && r->ReadHeader(source, info)) return true;
    uint8_t head[4] = {};
    // The containers only camera RAW uses stop here; just those with TIFF's own magic get a second
    // try.
    if (source.Size < 4 || !source.ReadAt(0, head, 4) || !TiffMagic(head, 4)) return false;
    // Drops whatever libraw's reader filled in before it gave up.
    info = Info();
    const Format* t = Load(tiff);
    return t && t->ReadHeader(source, info);
}

bool RawThenTiffPixels(const Source& source, const Target& target) {
    // Should libraw fail here after reading the header, libtiff refuses the picture libraw sized.
    if (const Format* r = Load(raw); r && r->ReadPixels(source, target)) return true;
    uint8_t head[4] = {};
    if (source.Size < 4 || !source.ReadAt(0, head, 4) || !TiffMagic(head, 4)) return false;
    const Format* t = Load(tiff);
    return t && t->ReadPixels(source, target);
}

// Reduced sizes: libraw's JPEG previews only (a picture that libtiff reads is read whole).
bool RawScaledHeader(const Source& source, Info& info, int scale) {
    // The combined entry has its scaled functions set whatever the plug-in offers, so the
    // plug-in's own optional pointers are checked here.
    const Format* r = Load(raw);
    return r && r->ReadHeaderScaled && r->ReadHeaderScaled(source, info, scale);
}

bool RawScaledPixels(const Source& source, const Target& target, int scale) {
    const Format* r = Load(raw);
    return r && r->ReadPixelsScaled && r->ReadPixelsScaled(source, target, scale);
}

bool RawThenTiffColour(const Source&, ColourDescription& colour) {
    colour = ColourDescription();
    return true;
}

// The probe is null because KindOf has matched the file before this entry is chosen.
const Format rawThenTiff{"tiff", nullptr, RawThenTiffHeader, RawThenTiffPixels, RawScaledHeader, RawScaledPixels, RawThenTiffColour};

// The first bytes of each format, as its decoder probes them, in the order they are tried.
bool IsJpeg(const uint8_t* h, size_t n) { return n >= 3 && h[0] == 0xFF && h[1] == 0xD8 && h[2] == 0xFF; }
bool IsPng(const uint8_t* h, size_t n) { return n >= 8 && std::memcmp(h, "\x89PNG\r\n\x1A\n", 8) == 0; }
bool IsGif(const uint8_t* h, size_t n) { return n >= 6 && (std::memcmp(h, "GIF87a", 6) == 0 || std::memcmp(h, "GIF89a", 6) == 0); }
bool IsTiffOrRaw(const uint8_t* h, size_t n) { return TiffMagic(h, n) || RawOnlyMagic(h, n); }
// Bytes 0-3 hold the box size and are skipped. Only the major brand at byte 8 counts; the
// compatible brands after it are not looked at.
bool IsHeif(const uint8_t* h, size_t n) {
    if (n < 12 || std::memcmp(h + 4, "ftyp", 4) != 0) return false;
    static constexpr const char* brands[] = {"heic", "heix", "heim", "heis", "hevc", "hevx",
                                             "mif1", "msf1", "avif", "avis"};
    for (const char* brand : brands)
        if (std::memcmp(h + 8, brand, 4) == 0) return true;
    return false;
}
// Either a bare codestream (FF 0A) or the 12-byte signature box of the container form.
bool IsJxl(const uint8_t* h, size_t n) {
    static constexpr uint8_t container[12] = {0, 0, 0, 0x0C, 'J', 'X', 'L', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    return (n >= 2 && h[0] == 0xFF && h[1] == 0x0A) || (n >= 12 && std::memcmp(h, container, 12) == 0);
}
bool IsWebp(const uint8_t* h, size_t n) { return n >= 12 && std::memcmp(h, "RIFF", 4) == 0 && std::memcmp(h + 8, "WEBP", 4) == 0; }
bool IsBmp(const uint8_t* h, size_t n) { return n >= 2 && h[0] == 'B' && h[1] == 'M'; }

struct Kind {
    const char* Name;
    bool (*Probe)(const uint8_t* head, size_t bytes);
    Plugin* Reader;  // none: TIFF-structured, told apart by GoesToLibraw
};
constexpr Kind kinds[] = {{"jpeg", IsJpeg, &jpeg}, {"png", IsPng, &png},     {"gif", IsGif, &gif},
                          {"tiff", IsTiffOrRaw, nullptr}, {"heif", IsHeif, &heif}, {"jxl", IsJxl, &jxl},
                          {"webp", IsWebp, &webp}, {"bmp", IsBmp, &bmp}};

// A file shorter than 16 bytes is probed with the bytes it has, so each probe must check its count
// before it compares.
const Kind* KindOf(const Source& source) {
    uint8_t head[16] = {};
    const size_t bytes = size_t(std::min<int64_t>(source.Size, sizeof head));
    if (source.Fd < 0 || !source.ReadAt(0, head, bytes)) return nullptr;
    for (const Kind& kind : kinds)
        if (kind.Probe(head, bytes)) return &kind;
    return nullptr;
}
}  // namespace

const Format* CommonFormatOf(const Source& source) {
    const Kind* kind = KindOf(source);
    if (!kind) return nullptr;
    if (kind->Reader) return Load(*kind->Reader);
    if (!GoesToLibraw(source)) return Load(tiff);
    // Without the raw plug-in the file goes to libtiff alone.
    return Load(raw) ? &rawThenTiff : Load(tiff);
}

const char* CommonDecoderName(const Source& source) {
    const Kind* kind = KindOf(source);
    if (!kind) return nullptr;
    if (kind->Reader) return Load(*kind->Reader) ? kind->Name : nullptr;
    if (!GoesToLibraw(source)) return Load(tiff) ? kind->Name : nullptr;
    Info info;
    const Format* r = Load(raw);
    // libraw's header reader is really run, as only its answer tells whether the combined entry
    // would fall back to libtiff.
    if (r && r->ReadHeader(source, info)) return "raw";
    return Load(tiff) ? "tiff" : nullptr;
}

const std::string& CommonFolder() {
    static const std::string folder = [] {
        Dl_info where{};
        // dladdr names the module that holds this very function, so /a/b/c.so gives /a/b. A bare
        // name without a slash gives an empty folder, and Load then opens nothing.
        if (!dladdr(reinterpret_cast<void*>(&CommonFolder), &where) || !where.dli_fname) return std::string();
        const std::string path = where.dli_fname;
        const size_t slash = path.find_last_of('/');
        return slash == std::string::npos ? std::string() : path.substr(0, slash);
    }();
    return folder;
}

}  // namespace decoders

// Binding the decoder plug-ins and reading pictures through them.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "bmp.h"
#include "file_closer.h"
#include "parallel_rows.h"
#include "picture_colour.h"
#include "picture_files.h"
#include "regular_file.h"

namespace {
// The folder that AllGetCommonPath names, filled by the first lookup in LoadDecoderLibrary. An
// empty string after that lookup means there is none.
std::string commonPath;
bool commonPathLookedUp = false;

// Handed to the decoders as their callback; it does nothing and answers 0.
int32_t Waiting(int32_t, int32_t, int32_t) { return 0; }

// A plug-in bound is given the program's row-band threads, so that the process has one set.
void* Bind(const std::string& file) {
    // RTLD_NOW makes a plug-in with unresolved functions fail here and not in the middle of a
    // read. RTLD_LOCAL keeps its symbols out of the global scope, which matters because the
    // per-format plug-ins export the same names.
    void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    using UseBandRunnerFn = void (*)(parallel_rows_detail::RunFunction);
    // The export is optional: a plug-in without it is bound all the same.
    if (library)
        if (auto use = reinterpret_cast<UseBandRunnerFn>(dlsym(library, "wbqUseBandRunner"))) use(&parallel_rows_detail::Run);
    return library;
}

// The decoder's palette as ours; the decoder's allocation is released.
ZPaletteHandle TakePalette(WbqPalette* palette) {
    if (!palette) return nullptr;
    auto made = std::make_unique<ZLogPalette>();
    // Capped at 256, the most that an 8-bit index can reach.
    const int count = std::min<int>(palette->Count, 256);
    for (int i = 0; i < count; ++i) {
        const WbqPaletteEntry& e = palette->Entries[i];
        made->Entries.push_back({e.Red, e.Green, e.Blue, 0});
    }
    std::free(palette);
    // A palette without entries is treated as no palette, so callers need to test only the handle.
    return made->Entries.empty() ? nullptr : std::move(made);
}

// Entry points of the common decoder, looked up by name. LoadWithCommonDecoder needs ReadHeader,
// ReadPalette and ReadDIBImg and refuses to read when one of them is null; the others may be
// missing.
struct CommonDecoder {
    void* Library = nullptr;
    AllReadHeaderFn ReadHeader = nullptr;
    AllReadPaletteFn ReadPalette = nullptr;
    AllReadDIBImgFn ReadDIBImg = nullptr;
    AllReadHeaderScaledFn ReadHeaderScaled = nullptr;  // optional, both or neither
    AllReadDIBImgScaledFn ReadDIBImgScaled = nullptr;
    AllReadColourFn ReadColour = nullptr;  // optional
    AllSetColourManagementFn SetColourManagement = nullptr;  // optional
};

// Bound once and kept for the whole run.
const CommonDecoder& Common() {
    // The static is initialised once even when several threads arrive together. A failed binding
    // is kept as well, so a missing library is not searched for again during the run.
    static const CommonDecoder decoder = [] {
        CommonDecoder d;
        d.Library = Bind(ExecutableFolder() + "wbqall32.so");
        if (!d.Library) d.Library = Bind("wbqall32.so");
        if (!d.Library) return d;
        d.ReadHeader = reinterpret_cast<AllReadHeaderFn>(dlsym(d.Library, "AllReadHeader"));
        d.ReadPalette = reinterpret_cast<AllReadPaletteFn>(dlsym(d.Library, "AllReadPalette"));
        d.ReadDIBImg = reinterpret_cast<AllReadDIBImgFn>(dlsym(d.Library, "AllReadDIBImg"));
        d.ReadHeaderScaled = reinterpret_cast<AllReadHeaderScaledFn>(dlsym(d.Library, "AllReadHeaderScaled"));
        d.ReadDIBImgScaled = reinterpret_cast<AllReadDIBImgScaledFn>(dlsym(d.Library, "AllReadDIBImgScaled"));
        // A scaled header without scaled pixels, or the reverse, is of no use, so one missing
        // entry point turns reduced reads off.
        if (!d.ReadHeaderScaled || !d.ReadDIBImgScaled) d.ReadHeaderScaled = nullptr, d.ReadDIBImgScaled = nullptr;
        d.ReadColour = reinterpret_cast<AllReadColourFn>(dlsym(d.Library, "AllReadColour"));
        d.SetColourManagement = reinterpret_cast<AllSetColourManagementFn>(dlsym(d.Library, "AllSetColourManagement"));
        return d;
    }();
    return decoder;
}

// The decoder's colour record as ours; the decoder's profile is released.
ColourDescription TakeColour(WbqColour& c) {
    ColourDescription colour;
    switch (c.Kind) {
        case WBQ_COLOUR_PROFILE:
            if (c.Profile && c.ProfileBytes > 0) {
                colour.Kind = ColourKind::Profile;
                // Copied, because the decoder's buffer is freed below.
                colour.Profile.assign(c.Profile, c.Profile + c.ProfileBytes);
            }
            break;
        case WBQ_COLOUR_CODED:
            colour.Kind = ColourKind::Coded;
            colour.Primaries = c.Primaries, colour.Transfer = c.Transfer;
            break;
        case WBQ_COLOUR_CHROMATICITIES:
            colour.Kind = ColourKind::Chromaticities;
            for (int i = 0; i < 2; ++i) {
                colour.White[i] = c.White[i], colour.Red[i] = c.Red[i];
                colour.Green[i] = c.Green[i], colour.Blue[i] = c.Blue[i];
            }
            colour.Gamma = c.Gamma;
            break;
        case WBQ_COLOUR_ADOBE_RGB: colour.Kind = ColourKind::AdobeRgb; break;
        default: break;
    }
    // Runs for each kind, since free accepts null; clearing the pointer keeps the record from
    // naming freed memory.
    std::free(c.Profile);
    c.Profile = nullptr;
    return colour;
}

// Asks a decoder for the colour description (`ask` fills the record) and, when the read
// manages colours, brings the picture to sRGB by it.
template <class Ask>
void TakeColours(ZIsm& picture, ReducedRead* read, Ask ask) {
    WbqColour record;
    std::memset(&record, 0, sizeof record);
    record.Size = sizeof record;
    // When the decoder refuses, TakeColour does not run, so a profile it may already have
    // allocated is released here.
    const ColourDescription colour = ask(record) ? TakeColour(record) : (std::free(record.Profile), ColourDescription());
    // Recorded before the ManageColour test, so a caller that turned conversion off still learns
    // what the file describes.
    if (read) read->Colour = colour;
    if (read && !read->ManageColour) return;
    // True-colour rows the caller converts itself, on the fewer pixels of its scaled copy.
    if (read && read->ColourLater && picture.ImageType == ZISM_24BIT) read->ColourPending = colour.Kind != ColourKind::None;
    else BringToSrgb(picture, colour);
}

// Picks the scale of a reduced read: the header at the scale that ReducedScale gives,
// checked against what the decoder says it delivers there (a larger scale when it falls
// short); 8, and `full` left as it is, when the read is at full size.
template <class HeaderAt>
int ChooseScale(ReducedRead& read, int ownWidth, int ownHeight, HeaderAt headerAt) {
    // The full-size answer is written first, so the early returns below leave `read` consistent
    // with a result of 8.
    read.OwnWidth = ownWidth, read.OwnHeight = ownHeight, read.Scale = 8, read.ColourPending = false;
    if (!read.AtLeast) return 8;
    // The minimum starts at the picture's own size, which stands unless AtLeast lowers it.
    int minWidth = ownWidth, minHeight = ownHeight;
    read.AtLeast(ownWidth, ownHeight, minWidth, minHeight);
    // Scales are eighths and double at each step: if 2 is expected to do but the decoder reports
    // fewer pixels than the minimum there, 4 is tried, and after that the read is at full size.
    for (int scale = ReducedScale(ownWidth, ownHeight, minWidth, minHeight); scale < 8; scale *= 2) {
        int width = 0, height = 0;
        if (!headerAt(scale, width, height)) return 8;  // this decoder reads no reduced sizes
        if (width >= minWidth && height >= minHeight) return read.Scale = scale;
    }
    return 8;
}

// Steps 3 to 8 of a per-format read: header, picture, pixels, palette; at a reduced size
// when `read` asks for one and the plug-in reads them.
void ReadThrough(ZIsm& picture, const std::string& path, WbqReadHeaderFn readHeader, WbqReadDIBImgFn readPixels,
                 WbqSetWaitingCallbackFn setWaiting, ReducedRead* read = nullptr,
                 WbqReadHeaderScaledFn readHeaderScaled = nullptr, WbqReadDIBImgScaledFn readPixelsScaled = nullptr,
                 WbqReadColourFn readColour = nullptr, WbqSetColourManagementFn setColourManagement = nullptr) {
    picture.Clear();
    // One descriptor serves the header, pixel and colour calls, and is closed on each way out.
    const UniqueFd file(OpenRegularFile(path.c_str()));
    const int fd = file.Get();
    if (fd < 0) return;
    WbqHeader record;
    std::memset(&record, 0, sizeof record);
    record.Palette = nullptr;
    if (!readHeader(fd, &record, 1)) return;
    int scale = 8;
    if (read) {
        // Asks only for the size at scale `s`; the palette that comes with the answer is freed at
        // once.
        auto headerAt = [&](int s, int& width, int& height) {
            if (!readHeaderScaled || !readPixelsScaled) return false;
            WbqHeader scaled;
            std::memset(&scaled, 0, sizeof scaled);
            if (!readHeaderScaled(fd, &scaled, 1, s)) return false;
            std::free(scaled.Palette);
            // A scale that would change the pixel type is refused, which sends ChooseScale back to
            // full size.
            if (scaled.Type != record.Type) return false;
            width = scaled.Width, height = scaled.Height < 0 ? -scaled.Height : scaled.Height;
            return true;
        };
        scale = ChooseScale(*read, record.Width, record.Height < 0 ? -record.Height : record.Height, headerAt);
        // The probe kept nothing but the size, so the header is read again at the chosen scale.
        // Its palette then replaces the full-size one, which must be freed first.
        if (scale != 8) {
            WbqHeader scaled;
            std::memset(&scaled, 0, sizeof scaled);
            if (readHeaderScaled(fd, &scaled, 1, scale)) {
                std::free(record.Palette);
                record = scaled;
            } else {
                // The full-size header is still in `record`, so the read goes on with it, and
                // read->Scale is set to match what the caller will get.
                scale = read->Scale = 8;
            }
        }
    }
    // Created without colours: the decoder's palette is attached after the pixels are read.
    if (picture.Create(record.Type, record.Width, record.Height, 0, nullptr, 0, 0, kStoreAny)) {
        StorageDesc storage;
        GetStorage(picture, storage);
        setWaiting(Waiting);
        // Without a ReducedRead, colours are managed. The flag is set before the pixels are read
        // so that it applies to them.
        if (setColourManagement) setColourManagement(!read || read->ManageColour ? 1 : 0);
        if (scale == 8) readPixels(fd, &storage, int32_t(uint16_t(picture.BitsOffset)));
        else readPixelsScaled(fd, &storage, int32_t(uint16_t(picture.BitsOffset)), scale);
        // Takes the callback back, so the plug-in keeps no pointer into the program between reads.
        setWaiting(nullptr);
    }
    // Outside the block above on purpose: the decoder's palette has to be released even when
    // Create failed.
    ZPaletteHandle palette = TakePalette(record.Palette);
    if (palette && picture.HasPicture()) picture.SetPaletteFromHandle(palette, true);
    // Comes after the palette is set, because for palette pictures it is the palette entries that
    // BringToSrgb converts.
    if (readColour && picture.HasPicture()) TakeColours(picture, read, [&](WbqColour& c) { return readColour(fd, &c) != 0; });
}
}  // namespace

// Finds the smallest scale of 1, 2 or 4 eighths that still covers the minimum on both sides,
// rounding sizes up; 8 when none does. For 4000 by 3000 with at least 900 by 600, scale 1 gives
// 500 by 375, too small, and scale 2 gives 1000 by 750, so the answer is 2. The products are
// 64-bit so that large sides cannot overflow.
int ReducedScale(int ownWidth, int ownHeight, int minWidth, int minHeight) {
    for (int scale = 1; scale < 8; scale *= 2)
        if ((int64_t(ownWidth) * scale + 7) / 8 >= minWidth && (int64_t(ownHeight) * scale + 7) / 8 >= minHeight)
            return scale;
    return 8;
}

std::string ExecutableFolder() {
    char path[PATH_MAX];
    // readlink does not end the text with a zero, so the string below is built from the returned
    // length.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "./";
    const std::string exe(path, size_t(n));
    const size_t slash = exe.find_last_of('/');
    // The slash is kept, so callers can append a file name directly.
    return slash == std::string::npos ? "./" : exe.substr(0, slash + 1);
}

const std::string& CommonDecoderPath() { return commonPath; }
bool CommonDecoderPathLookedUp() { return commonPathLookedUp; }

void* LoadDecoderLibrary(const std::string& name) {
    // The program folder first, as the platform's search for a plain name does.
    if (void* library = Bind(ExecutableFolder() + name)) return library;
    // With a slash in it, dlopen would take the name as a path and not search for it.
    if (name.find('/') == std::string::npos)
        if (void* library = Bind(name)) return library;
    if (!commonPathLookedUp) {
        // Set before the attempt, so a lookup that fails is not repeated for the next plug-in.
        commonPathLookedUp = true;
        if (void* all = Bind(ExecutableFolder() + "wbqall32.so")) {
            auto getPath = reinterpret_cast<AllGetCommonPathFn>(dlsym(all, "AllGetCommonPath"));
            const char* folder = getPath ? getPath() : nullptr;
            // Copied before dlclose, since the text may live inside the library that is about to
            // be unloaded.
            commonPath = folder ? folder : "";
            dlclose(all);
        }
    }
    if (commonPath.empty()) return nullptr;
    return Bind(commonPath + (commonPath.back() == '/' ? "" : "/") + name);
}

// Describes where a decoder should put the pixels: by handle when the data block has one,
// otherwise by address. On false, `storage` is left as it was.
bool GetStorage(const ZIsm& picture, StorageDesc& storage) {
    if (!picture.HasPicture() || !picture.DataBlock) return false;
    std::memset(&storage, 0, sizeof storage);
    storage.Size = picture.DataBlock->Size;
    if (picture.DataBlock->Handle) {
        storage.Kind = WBQ_STORAGE_HANDLE;
        storage.Where.Handle = picture.DataBlock->Handle;
    } else {
        storage.Kind = WBQ_STORAGE_ADDRESS;
        storage.Where.Address = picture.DataBlock->Data;
    }
    return true;
}

namespace {
// A per-format decoder, bound the first time it reads and kept to the end: binding one
// again for every picture (the skin's four at the start, each slide of a folder) cost
// its libraries' loading each time, and a decoder may have handed its own code to a
// library that outlives it (HEIF's decoder to libheif).
void* BoundDecoder(const std::string& library) {
    static std::mutex mutex;
    static std::map<std::string, void*> bound;
    // Held through the loading as well, so two threads cannot bind the same decoder twice, and the
    // common path lookup is guarded for reads that come this way.
    const std::lock_guard<std::mutex> lock(mutex);
    const auto known = bound.find(library);
    if (known != bound.end()) return known->second;
    void* handle = LoadDecoderLibrary(library);
    // Only successes are remembered; a library that was not found is looked for again at the next
    // read.
    if (handle) bound.emplace(library, handle);
    return handle;
}
}  // namespace

// The three entry points that read pixels are required, the two for colour optional. ReadThrough
// returns nothing, so success is judged by whether the picture holds anything afterwards.
bool LoadWithDecoder(ZIsm& picture, const std::string& path, const std::string& library) {
    if (path.empty() || library.empty()) return false;
    void* handle = BoundDecoder(library);
    if (!handle) return false;
    auto readHeader = reinterpret_cast<WbqReadHeaderFn>(dlsym(handle, "wbqReadHeader"));
    auto readPixels = reinterpret_cast<WbqReadDIBImgFn>(dlsym(handle, "wbqReadDIBImg"));
    auto setWaiting = reinterpret_cast<WbqSetWaitingCallbackFn>(dlsym(handle, "wbqSetWaitingCallback"));
    auto readColour = reinterpret_cast<WbqReadColourFn>(dlsym(handle, "wbqReadColour"));
    auto setColourManagement = reinterpret_cast<WbqSetColourManagementFn>(dlsym(handle, "wbqSetColourManagement"));
    if (readHeader && readPixels && setWaiting)
        ReadThrough(picture, path, readHeader, readPixels, setWaiting, nullptr, nullptr, nullptr, readColour,
                    setColourManagement);
    return readHeader && readPixels && setWaiting && picture.HasPicture();
}

bool LoadWithCommonDecoder(ZIsm& picture, const std::string& path) {
    ReducedRead full;
    return LoadWithCommonDecoder(picture, path, full);
}

bool LoadWithCommonDecoder(ZIsm& picture, const std::string& path, ReducedRead& read) {
    if (path.empty()) return false;
    picture.Clear();
    const CommonDecoder& all = Common();
    if (!all.ReadHeader || !all.ReadPalette || !all.ReadDIBImg) return false;
    // The header with room for its three masks after it.
    struct Record {
        BITMAPINFOHEADER Header;
        uint32_t Masks[3];
    } record{};
    if (!all.ReadHeader(path.c_str(), &record.Header)) return false;
    // Reports the size at a reduced scale, and refuses when the plug-in has no scaled reads or
    // would deliver another depth than at full size.
    auto headerAt = [&](int scale, int& width, int& height) {
        Record scaled{};
        if (!all.ReadHeaderScaled || !all.ReadHeaderScaled(path.c_str(), &scaled.Header, scale) ||
            scaled.Header.biBitCount != record.Header.biBitCount)
            return false;
        width = scaled.Header.biWidth, height = scaled.Header.biHeight;
        return true;
    };
    const int scale = ChooseScale(read, record.Header.biWidth, record.Header.biHeight, headerAt);
    if (scale != 8 && !all.ReadHeaderScaled(path.c_str(), &record.Header, scale)) return false;
    // Pictures of 32 bits are taken as 24-bit ones. This has to follow the scaled reads: headerAt
    // compares against the decoder's own depth, and the reread above overwrites the header.
    if (record.Header.biBitCount == 32) record.Header.biBitCount = 24;
    const int type = TypeFromHeader(record.Header);
    if (type == ZISM_NONE || record.Header.biWidth <= 0 || record.Header.biHeight <= 0) return false;
    // Owned from here on, so the returns below release it.
    ZPaletteHandle palette = TakePalette(all.ReadPalette(path.c_str()));
    if (!picture.Create(type, record.Header.biWidth, record.Header.biHeight, int(std::min(record.Header.biClrUsed, 256u)),
                        nullptr, record.Header.biXPelsPerMeter, record.Header.biYPelsPerMeter, kStoreAny))
        return false;
    // Indexed by picture type: types 6, 7, 10 and 11 are not read through this decoder.
    static constexpr bool kReadable[12] = {true, true, true, true, true, true, false, false, true, true, false, false};
    if (!kReadable[type]) return false;
    StorageDesc storage;
    GetStorage(picture, storage);
    // Has to precede the pixel read, as in ReadThrough.
    if (all.SetColourManagement) all.SetColourManagement(read.ManageColour ? 1 : 0);
    const bool rows = scale == 8 ? all.ReadDIBImg(path.c_str(), &storage, picture.BitsOffset, Waiting)
                                 : all.ReadDIBImgScaled(path.c_str(), &storage, picture.BitsOffset, Waiting, scale);
    if (!rows) return false;
    if (palette) picture.SetPaletteFromHandle(palette, true);
    if (all.ReadColour) TakeColours(picture, &read, [&](WbqColour& c) { return all.ReadColour(path.c_str(), &c) != 0; });
    return true;
}

bool LoadJpeg(ZIsm& picture, const std::string& path) {
    // The name is tried as given first; ".jpg" is added only when it has no extension.
    if (LoadWithDecoder(picture, path, "wbqjpg32.so")) return true;
    return !HasExtension(path) && LoadWithDecoder(picture, path + ".jpg", "wbqjpg32.so");
}

// Tries the readers in turn until one succeeds. BMP comes first and is recognised by its
// signature, whatever the file is called. Next comes the plug-in named after the extension, as
// written and then in lower case: "a.PNG" asks for wbqPNG32.so, then wbqpng32.so. LoadMask and the
// JPEG decoder are the last resorts.
bool LoadFile(ZIsm& picture, const std::string& path) {
    if (path.empty()) return false;
    picture.Clear();
    if (LoadBmp(picture, path)) return true;
    if (HasExtension(path)) {
        const std::string extension = path.substr(path.find_last_of('.') + 1);
        if (LoadWithDecoder(picture, path, "wbq" + extension + "32.so")) return true;
        std::string lower = extension;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (lower != extension && LoadWithDecoder(picture, path, "wbq" + lower + "32.so")) return true;
    }
    if (LoadMask(picture, path)) return true;
    return LoadJpeg(picture, path);
}

// Binds the JPEG plug-in for this object alone, outside BoundDecoder's table, so the destructor
// can give back its own reference. Ready needs the three basic entry points; without the scaled
// ones reads are at full size, and without ReadColour no colour description is fetched.
ZJpegIsm::ZJpegIsm(bool bindLibrary) {
    if (!bindLibrary) return;
    Library = Bind(ExecutableFolder() + "wbqjpg32.so");
    if (!Library) Library = Bind("wbqjpg32.so");
    if (!Library) return;
    ReadHeader = reinterpret_cast<WbqReadHeaderFn>(dlsym(Library, "wbqReadHeader"));
    ReadDIBImg = reinterpret_cast<WbqReadDIBImgFn>(dlsym(Library, "wbqReadDIBImg"));
    SetWaitingCallback = reinterpret_cast<WbqSetWaitingCallbackFn>(dlsym(Library, "wbqSetWaitingCallback"));
    Ready = ReadHeader && ReadDIBImg && SetWaitingCallback;
    ReadHeaderScaled = reinterpret_cast<WbqReadHeaderScaledFn>(dlsym(Library, "wbqReadHeaderScaled"));
    ReadDIBImgScaled = reinterpret_cast<WbqReadDIBImgScaledFn>(dlsym(Library, "wbqReadDIBImgScaled"));
    ReadColour = reinterpret_cast<WbqReadColourFn>(dlsym(Library, "wbqReadColour"));
    SetColourManagement = reinterpret_cast<WbqSetColourManagementFn>(dlsym(Library, "wbqSetColourManagement"));
}

ZJpegIsm::~ZJpegIsm() {
    // The picture is emptied while the plug-in is still loaded; only then is the library let go.
    Clear();
    if (Library) dlclose(Library);
}

bool ZJpegIsm::LoadJpegFast(const std::string& path) {
    if (path.empty() || !Ready) return false;
    ReadThrough(*this, path, ReadHeader, ReadDIBImg, SetWaitingCallback, nullptr, nullptr, nullptr, ReadColour,
                SetColourManagement);
    return HasPicture();
}

// Passing `read` with the scaled entry points lets ReadThrough pick a reduced size; the overload
// above passes none and reads at full size.
bool ZJpegIsm::LoadJpegFast(const std::string& path, ReducedRead& read) {
    if (path.empty() || !Ready) return false;
    ReadThrough(*this, path, ReadHeader, ReadDIBImg, SetWaitingCallback, &read, ReadHeaderScaled, ReadDIBImgScaled,
                ReadColour, SetColourManagement);
    return HasPicture();
}

// scale and prepare: what the show does to a picture, on files.
#include <dlfcn.h>

#include <cstdio>
#include <vector>

#include "bmp.h"
#include "picture_files.h"
#include "commands.h"
#include "picture_colour.h"
#include "picture_prep.h"

// The format decoder inside the common decoder that reads the file; empty when unknown.
std::string CommonDecoderName(const std::string& path) {
    // Each step here may fail without harm: a library that does not load, a missing function or a
    // null answer all give the empty string, and RunInfo then leaves out the decoder part.
    void* all = LoadDecoderLibrary("wbqall32.so");
    if (!all) return "";
    auto name = reinterpret_cast<AllReadDecoderNameFn>(dlsym(all, "AllReadDecoderName"));
    const char* text = name ? name(path.c_str()) : nullptr;
    // The text is copied before dlclose, because the pointer may lead into the library's own
    // memory, which can vanish when the library is unloaded.
    std::string result = text ? text : "";
    dlclose(all);
    return result;
}

// As the show reads slides, through the common decoder; what that route refuses (masks,
// 48-bit BMPs) through the general loader.
bool LoadPicture(ZIsm& picture, const std::string& path) {
    return LoadWithCommonDecoder(picture, path) || LoadFile(picture, path);
}

namespace {
// --colour-management 0 shows the pixels as stored, as the show's ColourManagement=0.
bool ManageColour(const Args& args) {
    // Without the option the colours are managed. A number other than 0 or 1 is a usage error, not
    // a synonym for on.
    const auto value = args.Value("--colour-management");
    if (!value) return true;
    const int on = ParseInt(*value, "--colour-management");
    if (on != 0 && on != 1) throw UsageError{"--colour-management is 0 or 1"};
    return on == 1;
}
}  // namespace

// Tries the loaders one after another instead of calling LoadPicture, because it has to name the
// one that succeeded. The order decides the answer: a file that several loaders could read is
// reported under the first.
int RunInfo(const Args& args) {
    if (args.Positional.size() != 1) throw UsageError{"info takes FILE"};
    const std::string& path = args.Positional[0];
    ZIsm picture;
    std::string loader;
    ReducedRead read;
    // Only this loader is given read, so for a picture that another one loads the colour line at
    // the end describes a ReducedRead as it was constructed.
    if (LoadWithCommonDecoder(picture, path, read)) {
        loader = "wbqall32";
        const std::string decoder = CommonDecoderName(path);
        if (!decoder.empty()) loader += " decoder=" + decoder;
    } else if (LoadBmp(picture, path)) {
        loader = "bmp";
    } else if (HasExtension(path) && LoadWithDecoder(picture, path, "wbq" + path.substr(path.find_last_of('.') + 1) + "32.so")) {
        // The name is built from the file's extension: photo.png asks for wbqpng32.so and is
        // reported as wbqpng32. The test for an extension comes first because without a dot
        // find_last_of gives npos, npos + 1 wraps to 0, and the whole path would go into the
        // library name.
        loader = "wbq" + path.substr(path.find_last_of('.') + 1) + "32";
    } else if (LoadMask(picture, path)) {
        loader = "mask";
    } else if (LoadJpeg(picture, path)) {
        loader = "wbqjpg32";
    } else {
        return Fail("cannot read " + path);
    }
    std::printf("type=%d width=%d height=%d bits=%d loader=%s\n", picture.ImageType, picture.Width(), picture.Height,
                picture.BitCount(), loader.c_str());
    std::printf("colour=%s\n", DescribeColour(read.Colour).c_str());
    return 0;
}

// Returns the exit status 1, so that a command can report and leave in one statement.
int Fail(const std::string& message) {
    std::fprintf(stderr, "brisu-render: %s\n", message.c_str());
    return 1;
}

// A picture that is already 24-bit, has a positive biHeight (rows stored bottom-up) and has its
// pixels at offset 40 is written as it stands. Anything else is first copied into a new 24-bit
// picture, leaving the caller's picture untouched.
bool SaveTrueColourBmp(const ZIsm& picture, const std::string& path) {
    if (picture.ImageType == ZISM_24BIT && picture.Header->biHeight > 0 && picture.BitsOffset == 40)
        return SaveBmp(picture, path);
    ZIsm plain;
    if (!plain.Create(ZISM_24BIT, picture.Width(), picture.Height, 0, nullptr, picture.Header->biXPelsPerMeter,
                      picture.Header->biYPelsPerMeter, kStoreAny))
        return false;
    // One row of three bytes a pixel without padding, used again for each row: 5 pixels take 15
    // bytes here, while a BMP row would be padded to 16. The span calls take the last column
    // inclusively, hence Width() - 1.
    std::vector<uint8_t> row(size_t(picture.Width()) * 3);
    for (int y = 0; y < picture.Height; ++y)
        if (!picture.ReadSpanRGB(0, picture.Width() - 1, y, row.data()) || !plain.WriteSpanRGB(0, plain.Width() - 1, y, row.data()))
            return false;
    return SaveBmp(plain, path);
}

int RunScale(const Args& args) {
    if (args.Positional.size() != 4) throw UsageError{"scale takes IN OUT WIDTH HEIGHT"};
    const int width = ParseInt(args.Positional[2], "WIDTH");
    const int height = ParseInt(args.Positional[3], "HEIGHT");
    if (width <= 0 || height <= 0) throw UsageError{"WIDTH and HEIGHT must be positive"};
    ZIsm picture;
    ReducedRead read;
    read.ManageColour = ManageColour(args);
    // Asks the reader to leave the colour conversion to this function, which can then do it before
    // or after scaling. ColourPending tells afterwards whether there is anything to convert.
    read.ColourLater = true;
    if (!LoadWithCommonDecoder(picture, args.Positional[0], read)) {
        // The failed attempt may have left its flag set. The general loader's picture must not be
        // converted by a description that came from another read.
        read.ColourPending = false;
        if (!LoadFile(picture, args.Positional[0])) return Fail("cannot read " + args.Positional[0]);
    }
    if (!picture.MakeTrueColour()) return Fail("cannot make " + args.Positional[0] + " true-colour");
    // The colours are brought to sRGB on whichever of the two has fewer pixels.
    const bool colourFirst = int64_t(width) * height >= int64_t(picture.Width()) * picture.Height;
    // Reducing 4000x3000 to 800x600 compares 480000 with 12000000 pixels, so the colours wait for
    // the scaled picture; enlarging 100x100 to 200x200 converts the source first. Equal sizes also
    // convert first. The products are 64-bit because 50000x50000 would overflow an int.
    if (read.ColourPending && colourFirst) BringToSrgb(picture, read.Colour);
    ZIsm scaled;
    if (!scaled.Create(ZISM_24BIT, width, height, 0, nullptr, 0, 0, kStoreAny) || !scaled.Scale(&picture))
        return Fail("cannot scale to " + std::to_string(width) + "x" + std::to_string(height));
    if (read.ColourPending && !colourFirst) BringToSrgb(scaled, read.Colour);
    if (!SaveTrueColourBmp(scaled, args.Positional[1])) return Fail("cannot write " + args.Positional[1]);
    return 0;
}

int RunPrepare(const Args& args) {
    if (args.Positional.size() != 2) throw UsageError{"prepare takes IN OUT"};
    const auto screen = args.Value("--screen");
    const auto view = args.Value("--view-size");
    if (!screen || !view) throw UsageError{"prepare needs --screen WxH and --view-size V"};
    // The width is only checked; the reading and preparing below work from the screen height.
    const auto [screenWidth, screenHeight] = ParseSize(*screen, "--screen");
    const int viewSize = ParseInt(*view, "--view-size");
    if (screenWidth <= 0 || screenHeight <= 0) throw UsageError{"--screen must be positive"};
    if (viewSize < 0 || viewSize > 3) throw UsageError{"--view-size is 0, 1, 2 or 3"};
    ZIsm picture;
    // As the show reads slides: no more pixels decoded than the view size needs, unless
    // --full-decode asks for the whole picture.
    ReducedRead read = ReadForView(viewSize, screenHeight, args.Has("--full-decode"));
    // These two fields are set after ReadForView, whose result initialises the whole structure.
    read.ManageColour = ManageColour(args);
    read.ColourLater = true;
    ZSize fileSize;
    const ColourDescription* pending = nullptr;
    // The comma joins both assignments into the one branch, so they happen only when the common
    // decoder succeeded. After the general loader fileSize keeps its initial value and pending
    // stays null, which tells PreparePicture that no colour conversion is owed.
    if (LoadWithCommonDecoder(picture, args.Positional[0], read)) fileSize = {read.OwnWidth, read.OwnHeight}, pending = PendingColour(read);
    else if (!LoadFile(picture, args.Positional[0])) return Fail("cannot read " + args.Positional[0]);
    if (!PreparePicture(picture, viewSize, screenHeight, fileSize, pending)) return Fail("cannot prepare " + args.Positional[0]);
    if (!SaveTrueColourBmp(picture, args.Positional[1])) return Fail("cannot write " + args.Positional[1]);
    return 0;
}

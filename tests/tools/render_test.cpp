// brisu-render on files, as a user runs it.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exiv2/exiv2.hpp>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/fixtures.h"
#include "image/pixel_model.h"
#include "image/scale_model.h"
#include "bmp.h"
#include "picture_prep.h"
#include "transition.h"

namespace {

// Runs the brisu-render program through the shell on small pictures and checks its exit status,
// its messages and the files it leaves. Before each test the fixture makes a new folder and saves
// a 333 x 211 picture there as the usual input; Run() starts the program and keeps its error
// output in the same folder. Tests assert the exit status first, then load the result and compare
// it with what the library makes in this process, with the plain arithmetic of the model, with
// ImageMagick or with exact text. Nothing but these files, the output and the status passes
// between test and program.
class RenderTool : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X's in place, so the pattern must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/rendertestXXXXXX";
        dir = mkdtemp(pattern);
        ZIsm picture;
        ASSERT_TRUE(picture.Create(1, 333, 211, 0, nullptr, 0, 0, kStoreAny));
        // Three bytes per pixel, lowest first: x * 7 modulo 256, y, and x ^ y modulo 256. At (100,
        // 100) that is 188, 100 and 0, or 0x0064BC. With 211 rows the middle byte differs in each
        // row, so a shifted or flipped row shows up in a comparison.
        for (int y = 0; y < 211; ++y)
            for (int x = 0; x < 333; ++x) ModelSet(picture, x, y, uint64_t((x * 7) & 255) | uint64_t(y & 255) << 8 | uint64_t((x ^ y) & 255) << 16);
        input = dir + "/in.bmp";
        ASSERT_TRUE(SaveBmp(picture, input));
    }
    void TearDown() override { std::system(("rm -rf " + dir).c_str()); }

    // The command goes through the shell, so the arguments may hold redirections such as ">file",
    // and a path must not contain spaces. The err file is overwritten at each run and so holds the
    // messages of the last one only. The result is the exit status, or -1 when the shell itself
    // did not exit normally; neither that nor a shell's status for a killed program equals the 0,
    // 1 or 2 the tests expect.
    int Run(const std::string& arguments) {
        const int status = std::system((std::string(BRISU_RENDER) + " " + arguments + " 2>" + dir + "/err").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The folder has no '/' at its end, so each name added to it must start with one.
    std::string dir, input;
};

TEST_F(RenderTool, ScaleMatchesTheLibrary) {
    ASSERT_EQ(Run("scale " + input + " " + dir + "/out.bmp 120 77"), 0);
    ZIsm out, source, expected;
    ASSERT_TRUE(LoadBmp(out, dir + "/out.bmp"));
    // The expected picture starts from the saved file, as the program does, and not from the
    // picture in SetUp, so both sides scale the same loaded data.
    ASSERT_TRUE(LoadBmp(source, input));
    ASSERT_TRUE(expected.Create(1, 120, 77, 0, nullptr, 0, 0, kStoreAny));
    ASSERT_TRUE(expected.Scale(&source));
    EXPECT_EQ(out.Header->biHeight, 77);  // bottom-up
    EXPECT_EQ(out.BitsOffset, 40);
    // Pixels start 40 bytes into the block, right after the header, when there is no palette. The
    // row length comes from the program's picture, so the sizes have to agree before the bytes are
    // compared.
    EXPECT_EQ(std::memcmp(out.DataBlock->Data + 40, expected.DataBlock->Data + 40, size_t(77) * out.RowBytes), 0);
}

TEST_F(RenderTool, ScaleReadsBmpsOfEveryDepth) {
    for (int type : {0, 2, 3, 6, 7, 8}) {
        ZIsm picture;
        // A negative height is the BMP way of saying that rows are stored top first, so these
        // inputs differ from in.bmp in row order as well as in depth.
        ASSERT_TRUE(picture.Create(type, 37, -23, 0, nullptr, 0, 0, kStoreAny));
        FillRandom(picture, uint32_t(type));
        const std::string path = dir + "/d" + std::to_string(type) + ".bmp";
        ASSERT_TRUE(SaveBmp(picture, path));
        ASSERT_EQ(Run("scale " + path + " " + dir + "/o.bmp 20 10"), 0) << type;
        ZIsm out, expected, source;
        ASSERT_TRUE(LoadBmp(out, dir + "/o.bmp"));
        ASSERT_TRUE(LoadBmp(source, path));
        // Converting to true colour comes before scaling. The target is true colour (type 1), and
        // the program's output must equal a scale of the converted picture byte for byte.
        ASSERT_TRUE(source.MakeTrueColour());
        ASSERT_TRUE(expected.Create(1, 20, 10, 0, nullptr, 0, 0, kStoreAny));
        ASSERT_TRUE(expected.Scale(&source));
        EXPECT_EQ(std::memcmp(out.DataBlock->Data + 40, expected.DataBlock->Data + 40, size_t(10) * out.RowBytes), 0) << type;
    }
}

TEST_F(RenderTool, PrepareWithOptionsAnywhere) {
    // One option stands before the command word and the other between the two file names; neither
    // may be taken for a file name.
    ASSERT_EQ(Run("--view-size 0 prepare " + input + " --screen 1024x768 " + dir + "/out.bmp"), 0);
    ZIsm out, expected;
    ASSERT_TRUE(LoadBmp(out, dir + "/out.bmp"));
    ASSERT_TRUE(LoadBmp(expected, input));
    ASSERT_TRUE(PreparePicture(expected, 0, 768));
    // The longer side becomes 256 and the other follows the proportions: 211 * 256 / 333 = 162.2,
    // so 162.
    EXPECT_EQ(out.Width(), 256);
    EXPECT_EQ(out.Height, 162);
    EXPECT_EQ(std::memcmp(out.DataBlock->Data + 40, expected.DataBlock->Data + 40, size_t(162) * out.RowBytes), 0);
}

// A JPEG is decoded at the reduced size its view needs, or whole with --full-decode: the
// pictures are each what the show would make by that route, of the same size.
TEST_F(RenderTool, PrepareReadsAJpegAtTheSizeItNeeds) {
    const std::string jpeg = dir + "/turned.jpg";
    ASSERT_TRUE(fixtures::WriteJpeg(jpeg, fixtures::Pattern(1283, 961), 1283, 961, 90, 6));  // shown 961 x 1283
    ASSERT_EQ(Run("prepare " + jpeg + " " + dir + "/reduced.bmp --screen 1024x768 --view-size 0"), 0);
    ASSERT_EQ(Run("prepare " + jpeg + " " + dir + "/full.bmp --screen 1024x768 --view-size 0 --full-decode"), 0);
    ZIsm reduced, full, expected, whole;
    ASSERT_TRUE(LoadBmp(reduced, dir + "/reduced.bmp"));
    ASSERT_TRUE(LoadBmp(full, dir + "/full.bmp"));
    // The read request is built from the view size and screen height alone, before anything is
    // known of the picture. After the load it also tells the scale used and the picture's own
    // size.
    ReducedRead read = ReadForView(0, 768);
    ASSERT_TRUE(LoadWithCommonDecoder(expected, jpeg, read));
    EXPECT_EQ(read.Scale, 2);  // 192 x 256 needs more than 1/8 (121 x 161): 1/4
    // The decoded picture is already smaller than the photo, so the photo's own size is handed
    // over separately; without it the preparation would only know the reduced one.
    ASSERT_TRUE(PreparePicture(expected, 0, 768, {read.OwnWidth, read.OwnHeight}));
    ASSERT_TRUE(LoadWithCommonDecoder(whole, jpeg));
    ASSERT_TRUE(PreparePicture(whole, 0, 768));
    for (const ZIsm* out : {&reduced, &full}) {
        EXPECT_EQ(out->Width(), 192);
        EXPECT_EQ(out->Height, 256);
    }
    // Each output is held against its own route, reduced or whole, and not against the other,
    // since the two start from different pixels. Every fifth pixel in both directions gives 52 x
    // 39 = 2028 samples.
    for (int y = 0; y < 256; y += 5)
        for (int x = 0; x < 192; x += 5) {
            ASSERT_EQ(ModelGet(reduced, x, y), ModelGet(expected, x, y)) << x << "," << y;
            ASSERT_EQ(ModelGet(full, x, y), ModelGet(whole, x, y)) << x << "," << y;
        }
}

// A true-colour picture of W x H levels, top row first, as a BMP file.
void SaveCells(const std::vector<uint8_t>& cells, int W, int H, const std::string& path) {
    ZIsm picture;
    ASSERT_TRUE(picture.Create(1, W, H, 0, nullptr, 0, 0, kStoreAny));
    // Cells are packed three bytes to a pixel with no padding between rows, so row y starts at y *
    // W * 3. The span's end is inclusive, hence W - 1. The cast to size_t comes first, so the
    // product is not computed in int.
    for (int y = 0; y < H; ++y) ASSERT_TRUE(picture.WriteSpanRGB(0, W - 1, y, cells.data() + size_t(y) * W * 3));
    ASSERT_TRUE(SaveBmp(picture, path));
}

// The reverse of SaveCells. A file that cannot be loaded gives an empty vector and leaves w and h
// as they were; callers set them to 0 beforehand, so their size check then fails.
std::vector<uint8_t> LoadCells(const std::string& path, int& w, int& h) {
    ZIsm picture;
    if (!LoadBmp(picture, path)) return {};
    w = picture.Width(), h = picture.Height;
    std::vector<uint8_t> cells(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y) picture.ReadSpanRGB(0, w - 1, y, cells.data() + size_t(y) * w * 3);
    return cells;
}

// Widths and heights where a fast path of the scaler switches on or changes.
const int kScaleBoundaries[] = {255, 256, 257, 511, 512, 513, 1023, 1024, 1025, 2047, 2048, 2049, 4095, 4096, 4097, 8191, 8192};

TEST_F(RenderTool, ScaleAgreesWithThePlainArithmeticAtEveryBoundary) {
    struct Case {
        int W, H, w, h;
    };
    // Each case changes one direction only: 17 widths go to 400 with the height kept at 2, then 5
    // heights go to 300 with the width kept at 2. A failure therefore points at one pass of the
    // scaler. Widths up to 257 are enlarged, those from 511 on are shrunk.
    std::vector<Case> cases;
    for (int length : kScaleBoundaries) cases.push_back({length, 2, 400, 2});  // across: shrinking from 401 on
    // Down no fast path depends on the height; a few of them.
    for (int length : {256, 1023, 1024, 1025, 8192}) cases.push_back({2, length, 2, 300});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.W << "x" << c.H << " -> " << c.w << "x" << c.h);
        // The second argument is computed from the case's size, 255 + 7 * 2 = 269 for the first,
        // so a failing case can be run again with the same input.
        const auto cells = BrightCells(size_t(c.W) * c.H * 3, uint32_t(c.W + 7 * c.H));
        SaveCells(cells, c.W, c.H, dir + "/b.bmp");
        ASSERT_EQ(Run("scale " + dir + "/b.bmp " + dir + "/s.bmp " + std::to_string(c.w) + " " + std::to_string(c.h)), 0);
        int w = 0, h = 0;
        const auto got = LoadCells(dir + "/s.bmp", w, h);
        ASSERT_EQ(w, c.w);
        ASSERT_EQ(h, c.h);
        EXPECT_TRUE(got == ModelScale(cells, c.W, c.H, c.w, c.h, 3));
    }
}

TEST_F(RenderTool, PrepareAgreesWithThePlainArithmetic) {
    // The small view on a 768-line screen: the longer side 256 (204 for a nearly square
    // picture), both sides even; then a white frame two pixels wide.
    struct Case {
        int W, H, w, h;
    };
    // 2048 x 64 gives 64 * 256 / 2048 = 8 lines. 8192 x 16 would give half a line and is raised to
    // 2, the smallest even size.
    const Case cases[] = {{1024, 768, 256, 192}, {768, 1024, 192, 256}, {1024, 1024, 204, 204},
                          {2048, 64, 256, 8},    {8192, 16, 256, 2},    {16, 8192, 2, 256}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.W << "x" << c.H);
        const auto cells = BrightCells(size_t(c.W) * c.H * 3, uint32_t(c.W * 3 + c.H));
        SaveCells(cells, c.W, c.H, dir + "/p.bmp");
        ASSERT_EQ(Run("prepare " + dir + "/p.bmp " + dir + "/q.bmp --screen 1024x768 --view-size 0"), 0);
        int w = 0, h = 0;
        const auto got = LoadCells(dir + "/q.bmp", w, h);
        ASSERT_EQ(w, c.w);
        ASSERT_EQ(h, c.h);
        auto expected = ModelScale(cells, c.W, c.H, c.w, c.h, 3);
        // The frame is painted over the scaled model, not added around it, so the size stays w x
        // h. Where a side is only 2 pixels the frame covers the whole picture, and those cases
        // check the size and the white alone; 256 x 8 keeps 252 x 4 pixels of picture.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (x < 2 || y < 2 || x >= w - 2 || y >= h - 2)
                    for (int k = 0; k < 3; ++k) expected[(size_t(y) * w + x) * 3 + k] = 255;
        EXPECT_TRUE(got == expected);
    }
}

// Status 2 stands for a command line that cannot be accepted, 1 for a file that cannot be read or
// written, 0 for success, help included.
TEST_F(RenderTool, ExitStatuses) {
    EXPECT_EQ(Run("--help >/dev/null"), 0);
    EXPECT_EQ(Run(""), 2);
    EXPECT_EQ(Run("frobnicate"), 2);
    EXPECT_EQ(Run("scale " + input + " " + dir + "/o.bmp 10"), 2);
    EXPECT_EQ(Run("scale " + input + " " + dir + "/o.bmp 10 x"), 2);
    // The view size has no default here: leaving it out is as much a usage error as giving one out
    // of range.
    EXPECT_EQ(Run("prepare " + input + " " + dir + "/o.bmp --screen 1024x768"), 2);
    EXPECT_EQ(Run("prepare " + input + " " + dir + "/o.bmp --screen 1024x768 --view-size 9"), 2);
    EXPECT_EQ(Run("scale " + dir + "/missing.bmp " + dir + "/o.bmp 10 10"), 1);
    EXPECT_EQ(Run("scale " + input + " /nonexistent/dir/o.bmp 10 10"), 1);
}

TEST_F(RenderTool, EffectStepMatchesTheLibrary) {
    ASSERT_EQ(Run("effect " + input + " " + dir + "/e.bmp --type 3 --direction 8 --steps 30 --step 11 --leave "
                  "--background 0x00336699"), 0);
    ZIsm out, picture;
    ASSERT_TRUE(LoadBmp(out, dir + "/e.bmp"));
    ASSERT_TRUE(LoadBmp(picture, input));
    // The composition starts as a copy of the picture and the step is drawn over it, so the
    // picture itself stays whole as the source. The final false matches --leave on the command
    // line.
    auto composition = std::make_unique<ZIsm>();
    ASSERT_TRUE(composition->CopyImage(picture, kStoreAny));
    const ZRect rect{0, 0, 333, 211};
    RunTransitionStep(composition, &picture, nullptr, 30, 11, 3, 8, rect, rect, 0x00336699, false);
    // A BMP row of 333 pixels at 24 bits is 999 bytes padded to 1000, so comparing whole rows
    // takes in the padding too.
    EXPECT_EQ(std::memcmp(out.DataBlock->Data + 40, composition->DataBlock->Data + 40, size_t(211) * out.RowBytes), 0);
}

TEST_F(RenderTool, CrossFadeNeedsTheNextPictureAndRectangles) {
    EXPECT_EQ(Run("effect " + input + " " + dir + "/m.bmp --type 1 --steps 10 --step 5 --leave"), 2);
    // The rectangles are left, top, right, bottom. The picture's is 433 - 100 = 333 by 261 - 50 =
    // 211, exactly the input's size, and lies centred in a view of 533 x 311.
    ASSERT_EQ(Run("effect " + input + " " + dir + "/m.bmp --type 1 --steps 10 --step 10 --leave --next " + input +
                  " --picture-rect 100,50,433,261 --view-rect 0,0,533,311"), 0);
    ZIsm out, picture;
    ASSERT_TRUE(LoadBmp(out, dir + "/m.bmp"));
    ASSERT_TRUE(LoadBmp(picture, input));
    EXPECT_EQ(out.Width(), 333);
    EXPECT_EQ(ModelGet(out, 0, 0), ModelGet(picture, 0, 0));  // the last leave step is the next picture
}

TEST_F(RenderTool, TransitionWritesEveryStep) {
    // The steps folder is not made by the test; the program has to create it.
    ASSERT_EQ(Run("transition " + input + " " + dir + "/steps --type 6 --steps 10 --enter"), 0);
    for (int k = 1; k <= 10; ++k) {
        char name[32];
        // Steps count from 1 and are padded to four digits: step-0001 up to step-0010, the last
        // being the finished entrance.
        std::snprintf(name, sizeof name, "/steps/step-%04d.bmp", k);
        ZIsm frame;
        EXPECT_TRUE(LoadBmp(frame, dir + name)) << k;
    }
    ZIsm last, picture;
    ASSERT_TRUE(LoadBmp(last, dir + "/steps/step-0010.bmp"));
    ASSERT_TRUE(LoadBmp(picture, input));
    EXPECT_EQ(ModelGet(last, 100, 100), ModelGet(picture, 100, 100));
    EXPECT_EQ(Run("transition " + input + " " + dir + "/x --type 6 --steps 10"), 2);  // neither --enter nor --leave
    EXPECT_EQ(Run("effect " + input + " " + dir + "/x.bmp --type 6 --steps 10 --step 11 --enter"), 2);
}

// Declared ahead of its definition further down, because the tests in between already call it.
std::string ReadText(const std::string& path);

// Binary mode keeps the bytes as given, which matters for texts with single-byte accents. An empty
// text still creates the file.
void WriteText(const std::string& path, const char* text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fputs(text, f);
    std::fclose(f);
}

TEST_F(RenderTool, InfoNamesTypeSizeAndLoader) {
    ASSERT_EQ(Run("info " + input + " >" + dir + "/out.txt"), 0);
    EXPECT_EQ(ReadText(dir + "/out.txt"), "type=1 width=333 height=211 bits=24 loader=wbqall32 decoder=bmp\ncolour=none\n");
    EXPECT_EQ(Run("info " + dir + "/missing.png"), 1);
}

// Pictures that reach the show only through the common decoder, against the colours
// ImageMagick shows for them.
TEST_F(RenderTool, ReadsWhatImageMagickReads) {
    if (std::system("convert -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick is not installed";
    const std::string base = dir + "/base.png";
    ASSERT_EQ(std::system(("convert -size 40x24 gradient:orange-navy -fill seagreen -draw 'rectangle 5,5,20,15' " + base).c_str()), 0);
    // The format is a prefix such as "BMP3:", or empty to let the file name's extension decide.
    // EXPECT is needed here because ASSERT returns without a value, which a lambda returning a
    // string does not allow. The name comes back even after a failure, so the list stays complete.
    auto convert = [&](const std::string& options, const std::string& format, const std::string& name) {
        EXPECT_EQ(std::system(("convert " + base + " " + options + " " + format + dir + "/" + name).c_str()), 0) << name;
        return name;
    };
    std::vector<std::string> files = {
        convert("-alpha on -channel A -evaluate set 50% +channel -define bmp3:alpha=true", "BMP3:", "rgb32.bmp"),
        convert("-alpha on -channel A -evaluate set 80% +channel -define bmp:format=bmp4", "", "masks32.bmp"),
        convert("-colors 16 -type Palette -compress RLE", "BMP3:", "rle8.bmp"),
        convert("-colorspace CMYK -quality 95", "", "cmyk.jpg"),
    };
    // A 4-bit packed BMP (ImageMagick writes none), and the JPEGs of print workflows.
    fixtures::BmpParts rle4{5, 2, 4, 2, 40, {}, {}, {5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 1, 0, 0}};
    // Every entry has its own colour, so a wrong index shows: entry 5 is 80, 175, 5, or 0x50AF05.
    for (int i = 0; i < 16; ++i) rle4.Palette.push_back(uint32_t(i * 16) << 16 | uint32_t(255 - i * 16) << 8 | uint32_t(i));
    ASSERT_TRUE(fixtures::WriteBytes(dir + "/rle4.bmp", fixtures::BmpFile(rle4)));
    std::vector<uint8_t> ink(size_t(24) * 16 * 4);
    // A row is 24 * 4 = 96 bytes, so i / 96 is the row and shifts each one by 13 more. The cast
    // wraps values past 255: byte 200 is 280 + 26 = 306, stored as 50.
    for (size_t i = 0; i < ink.size(); ++i) ink[i] = uint8_t(i * 7 / 5 + (i / 96) * 13);
    ASSERT_TRUE(fixtures::WriteInkJpeg(dir + "/ycck.jpg", ink, 24, 16, true, true));
    ASSERT_TRUE(fixtures::WriteInkJpeg(dir + "/plain-cmyk.jpg", ink, 24, 16, false, false));
    files.insert(files.end(), {"rle4.bmp", "ycck.jpg", "plain-cmyk.jpg"});

    for (const std::string& name : files) {
        SCOPED_TRACE(name);
        const std::string path = dir + "/" + name;
        ASSERT_EQ(Run("info " + path + " >" + dir + "/out.txt"), 0);
        const std::string info = ReadText(dir + "/out.txt");
        EXPECT_NE(info.find("loader=wbqall32"), std::string::npos) << info;
        ZIsm reference;
        ASSERT_EQ(std::system(("convert " + path + " -colorspace sRGB -alpha off -type TrueColor BMP3:" + dir + "/ref.bmp").c_str()), 0);
        ASSERT_TRUE(LoadBmp(reference, dir + "/ref.bmp"));
        const int w = reference.Width(), h = reference.Height;
        // Asking for the reference's own size makes the output comparable with it pixel by pixel.
        ASSERT_EQ(Run("scale " + path + " " + dir + "/ours.bmp " + std::to_string(w) + " " + std::to_string(h)), 0);
        ZIsm ours;
        ASSERT_TRUE(LoadBmp(ours, dir + "/ours.bmp"));
        int worst = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint64_t a = ModelGet(ours, x, y), b = ModelGet(reference, x, y);
                // Each channel is cut out and turned into int before subtracting; in uint64_t a
                // negative difference would wrap to a huge number. One worst value covers all
                // channels, and up to 2 levels of 255 are allowed, since decoders round
                // differently.
                for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(a >> (8 * c) & 255) - int(b >> (8 * c) & 255)));
            }
        EXPECT_LE(worst, 2);
    }
}

// Tiny files declaring pictures of hundreds of megabytes.
TEST_F(RenderTool, InfoRefusesHostileHeaders) {
    const char* hostile[] = {
        "49492a002000000000000000111111112222222233333333444444445555555510000001030001000000f9090000010103000100000005f9"
        "3218d81d7f7f00000000040000000101030001000000014749463839610001090000030000000a0103000100000001000000110104000100"
        "0000080000001201030001000000010000001501030001000000010000001601030001000000060000001701040001000000180000001c01"
        "0300010000000100b333330000ffff00000000000000000000000000000000000000000000000000000000000000000000022b870a00000020"
        "00",
        "49492a00200000000000000011111101222222223333333344444444555555551000000103000100000008ff000001010300010000000602"
        "03010000000001000000040000000301030001000000010000000601030001000007000003000a0103000100000001000000110104000100"
        "0000080000000003000a01030001000000010000001101040001000000001601030001000000060000001701040001000000180000001c01"
        "030001000000010000002901030002000000000001003e01050002000000760100003f0103003000424d8e0000000000ff0000000000870a"
        "0000002000",
    };
    for (const char* hex : hostile) {
        std::vector<uint8_t> bytes;
        // Two hex digits make a byte. The end is looked for at even positions only, so each text
        // must have an even number of digits.
        for (size_t i = 0; hex[i]; i += 2) bytes.push_back(uint8_t(std::stoi(std::string(hex + i, 2), nullptr, 16)));
        ASSERT_TRUE(fixtures::WriteBytes(dir + "/hostile.tif", bytes));
        EXPECT_EQ(Run("info " + dir + "/hostile.tif"), 1);
        // The whole error output must be this one line, so a message printed by a decoding library
        // would also fail the test.
        EXPECT_EQ(ReadText(dir + "/err"), "brisu-render: cannot read " + dir + "/hostile.tif\n");
    }
}

// A missing file reads as an empty text, the same as an empty one. Only the n bytes just read are
// appended, so the last, shorter block brings no leftovers.
std::string ReadText(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return {};
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
    return text;
}

// At 6 bytes a pixel one row alone takes 5637536262 bytes, more than 32 bits can hold, and the
// whole picture about 1.1e19, more than a signed 64-bit number can. A size computed in too narrow
// a type could wrap to something small and be accepted.
TEST_F(RenderTool, InfoRefusesAHeaderWhoseSizeOverflows) {
    // 54 bytes declaring 939589377 x 1963655280 pixels of 48 bits, through every loader.
    const char* hex = "424d4a2e0000000000002c0000007c00000001ff003870000b75960630000000000000320000030000008100ff3d"
                      "0000000000000000";
    std::string bytes;
    for (const char* p = hex; p[0] && p[1]; p += 2) bytes.push_back(char(std::stoi(std::string(p, 2), nullptr, 16)));
    std::FILE* f = std::fopen((dir + "/overflow.bmp").c_str(), "wb");
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
    // Makes sure the header reached the disk in full, so that the refusals below are not due to a
    // shortened file.
    ASSERT_EQ(ReadText(dir + "/overflow.bmp").size(), 54u);
    EXPECT_EQ(Run("info " + dir + "/overflow.bmp"), 1);
    EXPECT_EQ(Run("scale " + dir + "/overflow.bmp " + dir + "/o.bmp 10 10"), 1);
}

TEST_F(RenderTool, ListPrintsOneJsonObjectPerSlide) {
    // The title before the first '!' belongs to no slide and vanishes; the lone '!' at the end is
    // still a slide, with every field empty. The byte E0 must come out as UTF-8 (C3 A0), and
    // quotes and the backslash escaped for JSON.
    WriteText(dir + "/a.lst", "@dropped\n!/foto/a \"b\".jpg\n@Citt\xE0\n$Agosto\n#riga\\due\n!\n");
    ASSERT_EQ(Run("list " + dir + "/a.lst >" + dir + "/out.txt"), 0);
    EXPECT_EQ(ReadText(dir + "/out.txt"),
              "{\"index\":0,\"path\":\"/foto/a \\\"b\\\".jpg\",\"title\":\"Citt\xC3\xA0\",\"date\":\"Agosto\","
              "\"memo\":\"riga\\\\due\"}\n"
              "{\"index\":1,\"path\":\"\",\"title\":\"\",\"date\":\"\",\"memo\":\"\"}\n");
    EXPECT_EQ(Run("list " + dir + "/missing.lst"), 1);
    EXPECT_EQ(ReadText(dir + "/err"), "Impossibile aprire " + dir + "/missing.lst\n");
    // A list that opens but has no slides also ends with status 1, though with a message different
    // from that of a missing file.
    WriteText(dir + "/empty.lst", "; nothing here\n");
    EXPECT_EQ(Run("list " + dir + "/empty.lst"), 1);
    EXPECT_EQ(ReadText(dir + "/err"), dir + "/empty.lst \xC3\xA8 vuoto\n");
}

TEST_F(RenderTool, ListTakesFoldersAndPictures) {
    mkdir((dir + "/f").c_str(), 0755);
    mkdir((dir + "/f/sub").c_str(), 0755);
    // The files are empty, so the choice can rest on names alone, not on content.
    for (const char* name : {"/f/img10.jpg", "/f/img2.jpg", "/f/.hidden.jpg", "/f/notes.txt", "/f/sub/a.png", "/one.gif"})
        WriteText(dir + name, "");
    ASSERT_EQ(Run("list " + dir + "/f >" + dir + "/out.txt"), 0);
    const std::string flat = ReadText(dir + "/out.txt");
    // Numbers in names compare by value: 2 comes before 10, where a plain comparison of characters
    // would put img10 first.
    EXPECT_LT(flat.find(dir + "/f/img2.jpg"), flat.find(dir + "/f/img10.jpg")) << flat;
    EXPECT_EQ(flat.find("hidden"), std::string::npos);
    EXPECT_EQ(flat.find("notes"), std::string::npos);
    EXPECT_EQ(flat.find("sub"), std::string::npos);
    ASSERT_EQ(Run("list --recursive " + dir + "/f " + dir + "/one.gif >" + dir + "/out.txt"), 0);
    const std::string deep = ReadText(dir + "/out.txt");
    // A subfolder's pictures follow those of the folder itself, and the arguments keep their order
    // on the command line. That makes four slides, so the last index is 3.
    EXPECT_LT(deep.find(dir + "/f/img10.jpg"), deep.find(dir + "/f/sub/a.png")) << deep;
    EXPECT_LT(deep.find(dir + "/f/sub/a.png"), deep.find(dir + "/one.gif")) << deep;
    EXPECT_NE(deep.find("\"index\":3"), std::string::npos) << deep;
    EXPECT_NE(deep.find("\"title\":\"img10\""), std::string::npos) << deep;  // the file name stands in
}

TEST_F(RenderTool, ListFromAFolderWritesAListToEdit) {
    mkdir((dir + "/f").c_str(), 0755);
    const std::vector<uint8_t> pixels = fixtures::Pattern(8, 8);
    struct Photo {
        // A null field leaves its tag out of the photo, which is different from writing an empty
        // one.
        const char *Name, *Title, *Date, *Memo;
    } photos[] = {{"/f/img10.jpg", "Il faro", "2025:06:01 08:00:00", nullptr},
                  {"/f/img2.jpg", "SONY DSC", "2026:12:18 14:05:33", "Riga uno\nriga due"},
                  {"/f/Senza_dati.jpg", nullptr, nullptr, nullptr}};
    for (const Photo& p : photos) {
        const std::string path = dir + p.Name;
        ASSERT_TRUE(fixtures::WriteJpeg(path, pixels, 8, 8, 90));
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
        image->readMetadata();
        Exiv2::ExifData exif;
        if (p.Title) exif["Exif.Image.ImageDescription"] = p.Title;
        if (p.Date) exif["Exif.Photo.DateTimeOriginal"] = p.Date;
        // Exiv2 takes the "charset=Ascii" prefix as the comment's encoding and does not count it
        // as part of the text.
        if (p.Memo) exif["Exif.Photo.UserComment"] = std::string("charset=Ascii ") + p.Memo;
        image->setExifData(exif);
        // setExifData changes only the image object; this call puts the tags into the file, where
        // the program can find them.
        image->writeMetadata();
    }
    ASSERT_EQ(Run("list --from " + dir + "/f >" + dir + "/album.lst"), 0);
    // "SONY DSC" is not used as a title and the file name takes its place; "Il faro" is kept.
    // Underscores in a file name become spaces, the memo's line break becomes a space so that it
    // fits on one '#' line, and a missing date or memo writes no line. Dates are spelled in
    // Italian, without a leading zero.
    EXPECT_EQ(ReadText(dir + "/album.lst"),
              "!" + dir + "/f/img2.jpg\n@img2\n$18 dicembre 2026\n#Riga uno riga due\n"
              "!" + dir + "/f/img10.jpg\n@Il faro\n$1 giugno 2025\n"
              "!" + dir + "/f/Senza_dati.jpg\n@Senza dati\n");
    ASSERT_EQ(Run("list --from " + dir + "/f --order date >" + dir + "/by-date.lst"), 0);
    const std::string byDate = ReadText(dir + "/by-date.lst");
    // By date the order turns round: img10 is from 2025 and img2 from 2026. The photo without a
    // date goes last.
    EXPECT_LT(byDate.find("img10"), byDate.find("img2")) << byDate;
    EXPECT_LT(byDate.find("img2"), byDate.find("Senza")) << byDate;
    // It reads back as the same album.
    ASSERT_EQ(Run("list " + dir + "/album.lst >" + dir + "/out.txt"), 0);
    EXPECT_NE(ReadText(dir + "/out.txt").find("\"title\":\"Il faro\",\"date\":\"1 giugno 2025\""), std::string::npos);
    EXPECT_EQ(Run("list --from " + dir + "/f --order size"), 2);
    mkdir((dir + "/empty").c_str(), 0755);
    EXPECT_EQ(Run("list --from " + dir + "/empty"), 1);
}

TEST_F(RenderTool, SettingsPrintsEveryFieldAndTheDerivedValues) {
    // BGColorR=300 is out of a byte's range and comes out as 300 - 256 = 44. The combined colour
    // holds red in the lowest byte, then green, then blue: 0x2C for 44, 0x00, and 0x10 for 16 give
    // 0x0010002C. Keys the file leaves out are still printed.
    WriteText(dir + "/b.ini", "[Mode]\nPlaySpeed=3\n[Background]\nBGColorR=300\nBGColorB=16\n[Effect]\nEffectSpeed=2\nMotion=2\n");
    ASSERT_EQ(Run("settings " + dir + "/b.ini >" + dir + "/out.txt"), 0);
    EXPECT_EQ(ReadText(dir + "/out.txt"),
              "PlaySpeed=3\nViewSize=1\nShowControlBar=0\nRepeatMode=1\nWannaShowTitle=1\nWannaShowDate=1\n"
              "WannaShowMemo=1\nBGColorR=44\nBGColorG=0\nBGColorB=16\nBGColor=0x0010002C\nClipPath=\nSoundPath=\n"
              "WannaRepeatSound=1\nEffectSpeed=2\nInEffect=11\nInDirection=0\nOutEffect=11\nOutDirection=0\nMotion=2\n"
              "Interval=5000\nAutoAdvance=0\nInSteps=10\nOutSteps=10\n");
    // Unlike a missing list, a missing settings file is no error: the defaults are printed with
    // status 0. The line break in the searched text keeps a value such as 10 from matching.
    ASSERT_EQ(Run("settings " + dir + "/missing.ini >" + dir + "/out.txt"), 0);
    EXPECT_NE(ReadText(dir + "/out.txt").find("PlaySpeed=1\n"), std::string::npos);
}

}  // namespace

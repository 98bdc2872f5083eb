// Captions from a photo's own data: which field wins, the cameras' placeholders, the
// Italian date, and the fields read from each kind of file.
#include <libheif/heif.h>

#include <exiv2/exiv2.hpp>
#include <fstream>
#include <string>
#include <vector>

#include "image/fixtures.h"
#include "image/format_fixtures.h"
#include "photo_captions.h"
#include "photo_metadata.h"
#include "temp_folder_test.h"

namespace {

// The rows fill PhotoFields by position, so the order of its members matters here: three sources
// for the title, three for the date, three for the memo, each trio in falling priority. Members
// that a row leaves out are empty. Swapping two members of PhotoFields would still compile, but
// the rows would then test something else.
TEST(PhotoCaptionsTest, WhichFieldWins) {
    struct Case {
        PhotoFields Fields;
        const char* Title;
        const char* TakenAt;
        const char* Memo;
    } cases[] = {
        {{"Titolo XMP", "Oggetto IPTC", "Descrizione EXIF"}, "Titolo XMP", "", ""},
        {{"", "Oggetto IPTC", "Descrizione EXIF"}, "Oggetto IPTC", "", ""},
        {{"  ", "", "Descrizione EXIF"}, "Descrizione EXIF", "", ""},
        {{"", "", "OLYMPUS DIGITAL CAMERA"}, "", "", ""},
        {{"", "", "SONY DSC  "}, "", "", ""},
        {{"", "", "<Digimax i5, Samsung #1>"}, "", "", ""},
        {{"", "", "         "}, "", "", ""},
        {{"Riga uno\nriga due"}, "Riga uno riga due", "", ""},
        {{"", "", "", "2026:12:18 14:05:33", "2026:12:19 10:00:00", "2025-01-01"}, "", "2026-12-18 14:05:33", ""},
        {{"", "", "", "", "2026:12:19 10:00:00", "2025-01-01"}, "", "2026-12-19 10:00:00", ""},
        {{"", "", "", "0000:00:00 00:00:00", "", "2025-01-01T08:30:00+01:00"}, "", "2025-01-01 08:30:00", ""},
        {{"", "", "", "", "", "2025-07"}, "", "2025-07", ""},
        {{"", "", "", "", "", "", "Descrizione XMP", "Commento EXIF", "Didascalia IPTC"}, "", "", "Descrizione XMP"},
        {{"", "", "", "", "", "", "", "Commento EXIF", "Didascalia IPTC"}, "", "", "Commento EXIF"},
        {{"", "", "", "", "", "", "", "   ", "Didascalia IPTC"}, "", "", "Didascalia IPTC"},
        // A memo that only repeats the title goes.
        {{"", "", "Al mare", "", "", "", "Al mare"}, "Al mare", "", ""},
        {{"日本の海"}, "日本の海", "", ""},
    };
    // Blank, placeholder and all-zero values count as absent, so the next source is tried. In the
    // row with "0000:00:00 00:00:00" the XMP date wins and gives "2025-01-01 08:30:00": the T
    // becomes a blank and the "+01:00" is dropped, with no shift of the hour.
    for (const Case& c : cases) {
        const PhotoCaptions got = CaptionsOf(c.Fields);
        EXPECT_EQ(got.Title, c.Title) << c.Title;
        EXPECT_EQ(got.TakenAt, c.TakenAt) << c.TakenAt;
        EXPECT_EQ(got.Memo, c.Memo) << c.Memo;
    }
}

// A text counts as a placeholder when the whole of it is one, whatever its case. Empty and blank
// texts count too, so a caller needs no separate check for them.
TEST(PhotoCaptionsTest, Placeholders) {
    for (const char* text : {"", " ", "OLYMPUS DIGITAL CAMERA", "olympus digital camera", "SONY DSC", "DIGITAL CAMERA",
                             "KONICA MINOLTA DIGITAL CAMERA", "SAMSUNG CSC", "???", "<KENOX S630  / Samsung S630>",
                             "Default", "EXIF_JPEG_PICTURE"})
        EXPECT_TRUE(IsPlaceholderText(text)) << text;
    // Near misses stay: a maker's name or "DSC" inside a real caption does not make it a
    // placeholder.
    for (const char* text : {"Olympus, la montagna", "Sony", "Al mare", "DSC al tramonto", "日本"})
        EXPECT_FALSE(IsPlaceholderText(text)) << text;
}

// The input is a normalised date, possibly cut short, and the result shows as much of it as is
// known. The time appears only when it is both asked for and present, without its seconds, and the
// day has no leading zero: "2026-01-01 00:00:00" gives "1 gennaio 2026, ore 00:00".
TEST(PhotoCaptionsTest, ItalianDates) {
    struct Case {
        const char* TakenAt;
        bool WithTime;
        const char* Shown;
    } cases[] = {
        {"2026-12-18 14:05:33", false, "18 dicembre 2026"},
        {"2026-12-18 14:05:33", true, "18 dicembre 2026, ore 14:05"},
        {"2026-01-01 00:00:00", true, "1 gennaio 2026, ore 00:00"},
        {"2024-02-29", true, "29 febbraio 2024"},
        {"2023-02-29", false, "febbraio 2023"},  // no such day: the month is still known
        {"2026-08", false, "agosto 2026"},
        {"2026", true, "2026"},
        {"1999-03-07 09:15:00", false, "7 marzo 1999"},
        {"", true, ""},
        {"garbage", false, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ItalianDate(c.TakenAt, c.WithTime), c.Shown) << c.TakenAt;
    const char* months[] = {"gennaio", "febbraio", "marzo", "aprile", "maggio", "giugno", "luglio",
                            "agosto", "settembre", "ottobre", "novembre", "dicembre"};
    // Goes from the EXIF form with colons to the shown text, so both functions are tried for each
    // month. For m = 1 the date "2020:01:15" must give "15 gennaio 2020"; the names are indexed
    // from 0, hence m - 1.
    for (int m = 1; m <= 12; ++m) {
        char date[16];
        std::snprintf(date, sizeof date, "2020:%02d:15", m);
        EXPECT_EQ(ItalianDate(NormaliseDateTime(date), false), std::string("15 ") + months[m - 1] + " 2020");
    }
}

// Only the last extension is cut, and underscores turn into blanks. A dot at the start of the name
// begins no extension, so ".nascosto" stays whole instead of becoming empty.
TEST(PhotoCaptionsTest, TitleFromTheFileName) {
    EXPECT_EQ(TitleFromFileName("/foto/Al_mare.jpg"), "Al mare");
    EXPECT_EQ(TitleFromFileName("/foto/IMG_0001.JPG"), "IMG 0001");
    EXPECT_EQ(TitleFromFileName("/foto/senza fine"), "senza fine");
    EXPECT_EQ(TitleFromFileName("/foto/archivio.tar.gz"), "archivio.tar");
    EXPECT_EQ(TitleFromFileName("/foto/.nascosto"), ".nascosto");
}

// Fields get into a file in two ways. Tag lets exiv2 write them; ExifBlock and XmpPacket return
// raw bytes, which the PNG chunk, JPEG XL and HEIF tests put into the file themselves.
class MetadataTest : public TempFolderTest {
protected:
    // Writes the fields into the file with exiv2, as photo tools do.
    void Tag(const std::string& path) {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
        ASSERT_TRUE(image.get());
        // The existing metadata is read first because writeMetadata writes back what the image
        // object holds; kinds that were never read would be lost from the file.
        image->readMetadata();
        Exiv2::ExifData exif;
        exif["Exif.Image.ImageDescription"] = "Descrizione";
        exif["Exif.Photo.DateTimeOriginal"] = "2026:12:18 14:05:33";
        // The charset prefix is an instruction to exiv2 and not part of the comment. It makes
        // exiv2 store a character code in front of the text, which the reader has to take off
        // again to return "Commento con è".
        exif["Exif.Photo.UserComment"] = "charset=Unicode Commento con è";
        image->setExifData(exif);
        // Not every format can hold IPTC, so the image is asked first. This is why the object name
        // is checked on the JPEG alone.
        if (image->supportsMetadata(Exiv2::mdIptc)) {
            Exiv2::IptcData iptc;
            iptc["Iptc.Application2.ObjectName"] = "Oggetto";
            image->setIptcData(iptc);
        }
        Exiv2::XmpData xmp;
        // The title is a set of texts by language, and "lang=x-default" names the default one. The
        // reader must return the text without this qualifier.
        xmp["Xmp.dc.title"] = "lang=x-default Città di 東京";
        image->setXmpData(xmp);
        // The set calls change only the object in memory; the file changes here.
        image->writeMetadata();
    }
    // Returns four zero bytes followed by the TIFF structure. Those bytes are the offset from
    // their end to the TIFF header, and 0 means that it follows at once. Callers whose container
    // has no such offset must drop the first four bytes.
    std::vector<uint8_t> ExifBlock() {
        // The TIFF structure of an EXIF block, as HEIF and JPEG XL hold it.
        Exiv2::ExifData exif;
        exif["Exif.Image.ImageDescription"] = "Descrizione";
        exif["Exif.Photo.DateTimeOriginal"] = "2026:12:18 14:05:33";
        Exiv2::Blob blob;
        Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
        std::vector<uint8_t> block = {0, 0, 0, 0};
        block.insert(block.end(), blob.begin(), blob.end());
        return block;
    }
    // The title differs from the ImageDescription in ExifBlock, so a file given both blocks shows
    // which one wins. The packet has no date, so a date found in such a file comes from the EXIF.
    std::string XmpPacket() {
        Exiv2::XmpData xmp;
        xmp["Xmp.dc.title"] = "lang=x-default Città di 東京";
        xmp["Xmp.dc.description"] = "lang=x-default Il memo";
        std::string packet;
        Exiv2::XmpParser::encode(packet, xmp);
        return packet;
    }
    // The pattern's size must agree with the 16, 16 handed to the writers along with it.
    std::vector<uint8_t> pixels = fixtures::Pattern(16, 16);
};

// The same fields must come back from all four formats. The XMP title beats the EXIF description,
// and the memo falls to the user comment because Tag writes no XMP description.
TEST_F(MetadataTest, JpegTiffPngWebp) {
    const std::string jpeg = dir + "a.jpg", tiff = dir + "a.tif", png = dir + "a.png", webp = dir + "a.webp";
    ASSERT_TRUE(fixtures::WriteJpeg(jpeg, pixels, 16, 16, 90));
    ASSERT_TRUE(fixtures::WriteTiff(tiff, pixels, 16, 16));
    ASSERT_TRUE(fixtures::WritePng(png, 16, 16, 2));
    ASSERT_TRUE(fixtures::WriteWebp(webp, pixels, 16, 16));
    for (const std::string& path : {jpeg, tiff, png, webp}) {
        Tag(path);
        PhotoFields f;
        ASSERT_TRUE(ReadPhotoFields(path, f)) << path;
        EXPECT_EQ(f.XmpTitle, "Città di 東京") << path;
        EXPECT_EQ(f.ExifImageDescription, "Descrizione") << path;
        EXPECT_EQ(f.ExifDateTimeOriginal, "2026:12:18 14:05:33") << path;
        EXPECT_EQ(f.ExifUserComment, "Commento con è") << path;
        const PhotoCaptions c = ReadPhotoCaptions(path);
        EXPECT_EQ(c.Title, "Città di 東京") << path;
        EXPECT_EQ(c.TakenAt, "2026-12-18 14:05:33") << path;
        EXPECT_EQ(c.Memo, "Commento con è") << path;
    }
    PhotoFields f;
    ReadPhotoFields(jpeg, f);
    EXPECT_EQ(f.IptcObjectName, "Oggetto");
}

// ReadTakenAt must give the same date as the full captions, whether the date is in EXIF, only in
// XMP, or nowhere.
TEST_F(MetadataTest, TheDateAloneForOrdering) {
    const std::string exif = dir + "exif.jpg", xmp = dir + "xmp.jpg", none = dir + "none.jpg";
    for (const std::string& path : {exif, xmp, none}) ASSERT_TRUE(fixtures::WriteJpeg(path, pixels, 16, 16, 90));
    Tag(exif);
    {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(xmp);
        image->readMetadata();
        Exiv2::XmpData data;
        // This file gets XMP only, so a reader that looked at EXIF alone would return an empty
        // date.
        data["Xmp.photoshop.DateCreated"] = "2021-04-05T06:07:08";
        image->setXmpData(data);
        image->writeMetadata();
    }
    EXPECT_EQ(ReadTakenAt(exif), "2026-12-18 14:05:33");
    EXPECT_EQ(ReadTakenAt(xmp), "2021-04-05 06:07:08");  // no EXIF date: the full read
    EXPECT_EQ(ReadTakenAt(none), "");
    for (const std::string& path : {exif, xmp, none}) EXPECT_EQ(ReadTakenAt(path), ReadPhotoCaptions(path).TakenAt);
}

TEST_F(MetadataTest, PngExifChunk) {
    // A PNG with its EXIF in an eXIf chunk, as newer tools write it.
    const std::string path = dir + "x.png";
    ASSERT_TRUE(fixtures::WritePng(path, 4, 4, 2));
    std::vector<uint8_t> file = fixtures::ReadBytes(path);
    std::vector<uint8_t> block = ExifBlock();
    // An eXIf chunk holds the TIFF structure directly, so the four offset bytes of ExifBlock go.
    block.erase(block.begin(), block.begin() + 4);
    // A PNG chunk starts with the length of its data, high byte first, and a four-letter type. The
    // length counts neither the type nor the CRC: a block of 300 bytes gives 0, 0, 1, 44.
    std::vector<uint8_t> chunk = {uint8_t(block.size() >> 24), uint8_t(block.size() >> 16), uint8_t(block.size() >> 8),
                                  uint8_t(block.size()), 'e', 'X', 'I', 'f'};
    chunk.insert(chunk.end(), block.begin(), block.end());
    chunk.insert(chunk.end(), {0, 0, 0, 0});  // the CRC is not looked at
    // 33 is 8 bytes of signature plus the IHDR chunk: 4 for the length, 4 for the type, 13 of data
    // and 4 for the CRC. IHDR must stay the first chunk.
    file.insert(file.begin() + 33, chunk.begin(), chunk.end());  // after the signature and IHDR
    ASSERT_TRUE(fixtures::WriteBytes(path, file));
    const PhotoCaptions c = ReadPhotoCaptions(path);
    EXPECT_EQ(c.Title, "Descrizione");
    EXPECT_EQ(c.TakenAt, "2026-12-18 14:05:33");
}

TEST_F(MetadataTest, JpegXlBoxes) {
    const std::string path = dir + "x.jxl";
    ASSERT_TRUE(fixtures::WriteJxl(path, pixels, 16, 16, 1, {}, true));
    std::vector<uint8_t> file = fixtures::ReadBytes(path);
    // Appends one box to the file in memory. Its size, high byte first, counts the 8 bytes of the
    // header as well: a body of 100 bytes gives 0, 0, 0, 108. The type is exactly four characters
    // without a terminator, which is why "xml " ends in a blank.
    auto box = [&](const char* type, const std::vector<uint8_t>& body) {
        const size_t size = body.size() + 8;
        file.insert(file.end(), {uint8_t(size >> 24), uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size)});
        file.insert(file.end(), type, type + 4);
        file.insert(file.end(), body.begin(), body.end());
    };
    // Here the block keeps its four offset bytes, as the Exif box of JPEG XL starts with them.
    box("Exif", ExifBlock());
    const std::string xmp = XmpPacket();
    box("xml ", std::vector<uint8_t>(xmp.begin(), xmp.end()));
    ASSERT_TRUE(fixtures::WriteBytes(path, file));
    const PhotoCaptions c = ReadPhotoCaptions(path);
    // Both boxes contribute: the title and memo come from the XMP and the date from the EXIF. The
    // EXIF description "Descrizione" loses to the XMP title.
    EXPECT_EQ(c.Title, "Città di 東京");
    EXPECT_EQ(c.TakenAt, "2026-12-18 14:05:33");
    EXPECT_EQ(c.Memo, "Il memo");
}

TEST_F(MetadataTest, HeifItems) {
    // libheif can be built without an HEVC encoder, and then there is no file to test with, so the
    // test is skipped and not failed.
    if (!fixtures::CanWriteHeif(false)) GTEST_SKIP() << "no HEVC encoder";
    const std::string plain = dir + "plain.heic", path = dir + "x.heic";
    ASSERT_TRUE(fixtures::WriteHeif(plain, false, pixels, 16, 16));
    heif_context* context = heif_context_alloc();
    ASSERT_EQ(heif_context_read_from_file(context, plain.c_str(), nullptr).code, heif_error_Ok);
    heif_image_handle* handle = nullptr;
    // HEIF metadata belongs to an image item, so the two add calls below need the handle of the
    // primary image as well as the context.
    ASSERT_EQ(heif_context_get_primary_image_handle(context, &handle).code, heif_error_Ok);
    const std::vector<uint8_t> exif = ExifBlock();
    // libheif puts the 4-byte offset in front itself.
    ASSERT_EQ(heif_context_add_exif_metadata(context, handle, exif.data() + 4, int(exif.size() - 4)).code, heif_error_Ok);
    const std::string xmp = XmpPacket();
    ASSERT_EQ(heif_context_add_XMP_metadata(context, handle, xmp.data(), int(xmp.size())).code, heif_error_Ok);
    ASSERT_EQ(heif_context_write_to_file(context, path.c_str()).code, heif_error_Ok);
    // These are plain C pointers with no owner object, so both are released by hand.
    heif_image_handle_release(handle);
    heif_context_free(context);
    const PhotoCaptions c = ReadPhotoCaptions(path);
    EXPECT_EQ(c.Title, "Città di 東京");
    EXPECT_EQ(c.TakenAt, "2026-12-18 14:05:33");
    EXPECT_EQ(c.Memo, "Il memo");
}

// A photo without data, an empty file, a missing path and a folder are all ordinary input: the
// read returns false, the captions stay empty and no exception gets out.
TEST_F(MetadataTest, NoDataAndBadFiles) {
    const std::string bare = dir + "bare.jpg", junk = dir + "junk.jpg", empty = dir + "empty.jpg";
    ASSERT_TRUE(fixtures::WriteJpeg(bare, pixels, 16, 16, 90));
    std::ofstream(junk) << "\xFF\xD8\xFF\xE1\x7F\xFFExif\0\0garbage";
    // Opening the stream is what creates the file; it stays at zero bytes.
    std::ofstream(empty) << "";
    for (const std::string& path : {bare, junk, empty, dir + "missing.jpg", dir}) {
        PhotoFields f;
        EXPECT_FALSE(ReadPhotoFields(path, f)) << path;
        const PhotoCaptions c = ReadPhotoCaptions(path);
        EXPECT_TRUE(c.Title.empty() && c.TakenAt.empty() && c.Memo.empty()) << path;
    }
}

}  // namespace

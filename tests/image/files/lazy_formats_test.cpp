// The common decoder loads a format's libraries only when a file of that format needs them:
// a JPEG read through it loads the JPEG plug-in and libjpeg-turbo, and none of libheif,
// libjxl, libraw, libtiff, libpng, libwebp or giflib. The first reads may come from several
// threads at once (the show's background reader and a preview on the interface thread).
// This program links none of those libraries itself, so that what is loaded is the
// decoders' doing.
#include <link.h>
#include <turbojpeg.h>

#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "picture_files.h"
#include "temp_folder_test.h"

namespace {

// The file names (without their folders) of every object loaded in this process.
std::set<std::string> LoadedObjects() {
    std::set<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            const std::string path = info->dlpi_name ? info->dlpi_name : "";
            static_cast<std::set<std::string>*>(data)->insert(path.substr(path.find_last_of('/') + 1));
            return 0;
        },
        &names);
    return names;
}

bool Loaded(const std::set<std::string>& objects, const std::string& prefix) {
    for (const std::string& name : objects)
        if (name.rfind(prefix, 0) == 0) return true;
    return false;
}

std::vector<uint8_t> Jpeg(int width, int height) {
    std::vector<uint8_t> bgr(size_t(width) * height * 3);
    for (size_t i = 0; i < bgr.size(); ++i) bgr[i] = uint8_t(i * 7);
    tjhandle tj = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long bytes = 0;
    tjCompress2(tj, bgr.data(), width, width * 3, height, TJPF_BGR, &out, &bytes, TJSAMP_420, 90, 0);
    std::vector<uint8_t> file(out, out + bytes);
    tjFree(out);
    tjDestroy(tj);
    return file;
}

// A 24-bit BMP of 2 x 2 pixels.
std::vector<uint8_t> Bmp() {
    std::vector<uint8_t> file = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0,
                                 1, 0, 24, 0};
    file.resize(54, 0);
    for (int i = 0; i < 16; ++i) file.push_back(uint8_t(40 + i));
    return file;
}

class LazyFormats : public TempFolderTest {
protected:
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = dir + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f) std::fwrite(bytes.data(), 1, bytes.size(), f), std::fclose(f);
        return path;
    }
};

TEST_F(LazyFormats, AJpegLoadsTheJpegLibrariesAlone) {
    const std::set<std::string> before = LoadedObjects();
    ASSERT_FALSE(Loaded(before, "wbqall32.so")) << "read before the test";
    const std::string jpeg = Write("photo.jpg", Jpeg(64, 48));
    const std::string bmp = Write("small.bmp", Bmp());

    // The first reads, from several threads at once.
    std::vector<std::thread> readers;
    bool read[8] = {};
    int widths[8] = {};
    for (int i = 0; i < 8; ++i)
        readers.emplace_back([&, i] {
            ZIsm picture;
            read[i] = LoadWithCommonDecoder(picture, i % 2 ? bmp : jpeg);
            widths[i] = picture.HasPicture() ? picture.Width() : 0;
        });
    for (std::thread& reader : readers) reader.join();
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(read[i]) << i;
        EXPECT_EQ(widths[i], i % 2 ? 2 : 64) << i;
    }

    const std::set<std::string> after = LoadedObjects();
    for (const char* wanted : {"wbqall32.so", "wbqjpg32.so", "wbqbmp32.so", "libturbojpeg.so"})
        EXPECT_TRUE(Loaded(after, wanted)) << wanted;
    for (const char* unwanted : {"libheif", "libjxl", "libraw", "libtiff", "libpng", "libwebp", "libgif", "libde265",
                                 "libdav1d", "libaom", "wbqheic32", "wbqjxl32", "wbqdng32", "wbqtif32", "wbqpng32",
                                 "wbqwebp32", "wbqgif32"})
        EXPECT_FALSE(Loaded(after, unwanted)) << unwanted << " loaded for a JPEG and a BMP";
}

}  // namespace

// Picture files of every format, written by the formats' own libraries for the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

// w x h pixels, top row first, blue, green, red.
std::vector<uint8_t> Pattern(int width, int height);

// The source pixel shown at (x, y) of a picture w x h (before orientation) turned as the
// EXIF orientation says.
void SourceOf(int orientation, int w, int h, int x, int y, int& sx, int& sy);

bool WriteJpeg(const std::string& path, const std::vector<uint8_t>& bgr, int width, int height, int quality,
               int orientation = 0, bool grey = false);
// colourType: 0 grey, 2 colour, 3 palette, 4 grey and alpha, 6 colour and alpha.
bool WritePng(const std::string& path, int width, int height, int colourType, bool interlaced = false);
bool WriteGif(const std::string& path, int width, int height, int transparent, int left = 0, int top = 0,
              int frameWidth = 0, int frameHeight = 0);
bool WriteTiff(const std::string& path, const std::vector<uint8_t>& bgr, int width, int height, int orientation = 1);
// photometric: 1 grey (min is black), 3 palette; pixel (x, y) is (x + 3 y) & 255.
bool WriteTiff8(const std::string& path, int width, int height, int photometric);
// Lossless, or lossy at `quality` (0-100) when it is given; alpha: a ramp from left to right.
bool WriteWebp(const std::string& path, const std::vector<uint8_t>& bgr, int width, int height, int orientation = 0,
               bool alpha = false, int quality = -1);
// A JPEG of 4 samples a pixel, written as given (C, M, Y, K, stored as they come), kept as
// CMYK or turned into YCCK, with or without the Adobe marker.
bool WriteInkJpeg(const std::string& path, const std::vector<uint8_t>& cmyk, int width, int height, bool ycck,
                  bool adobeMarker);

// A BMP file from its parts.
struct BmpParts {
    int Width = 0, Height = 0, Bits = 8;
    uint32_t Compression = 0;            // 1 run-length 8-bit, 2 run-length 4-bit, 3 masks
    uint32_t HeaderSize = 40;            // 12: the oldest header, with 3-byte palette entries
    std::vector<uint32_t> Palette;       // 0xRRGGBB
    std::vector<uint32_t> Masks;         // red, green, blue: after a 40-byte header, inside a longer one
    std::vector<uint8_t> Pixels;         // the stored rows or the packed stream
};
std::vector<uint8_t> BmpFile(const BmpParts& parts);

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadBytes(const std::string& path);

}  // namespace fixtures

// Picture files of every format, written by the formats' own libraries for the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

// w x h pixels, top row first, blue, green, red.
std::vector<uint8_t> Pattern(int width, int height);

bool WriteJpeg(const std::string& path, const std::vector<uint8_t>& bgr, int width, int height, int quality,
               int orientation = 0, bool grey = false);
// colourType: 0 grey, 2 colour, 3 palette, 4 grey and alpha, 6 colour and alpha.
bool WritePng(const std::string& path, int width, int height, int colourType, bool interlaced = false);
bool WriteGif(const std::string& path, int width, int height, int transparent, int left = 0, int top = 0,
              int frameWidth = 0, int frameHeight = 0);
bool WriteTiff(const std::string& path, const std::vector<uint8_t>& bgr, int width, int height, int orientation = 1);
// photometric: 1 grey (min is black), 3 palette; pixel (x, y) is (x + 3 y) & 255.
bool WriteTiff8(const std::string& path, int width, int height, int photometric);
bool WriteWebp(const std::string& path, const std::vector<uint8_t>& bgr, int width, int height, int orientation = 0,
               bool alpha = false);
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadBytes(const std::string& path);

}  // namespace fixtures

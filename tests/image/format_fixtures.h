// Pictures in the newer formats, written by the formats' own encoders for the tests:
// HEIF through libheif (HEVC by x265, AV1 by aom), JPEG XL through libjxl, and small DNG
// files (camera RAW) through libtiff.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

// Whether libheif here can encode HEVC (HEIC) or AV1 (AVIF).
bool CanWriteHeif(bool avif);
// bgr: w x h pixels, top row first; alpha (optional): w x h values. orientation 1-8 is
// stored as the file's rotation and mirroring (irot, imir). quality 0-100. `fast`: the
// encoders' quick settings, for large pictures.
// Colour: an nclx of `nclxPrimaries` (H.273, with the sRGB transfer) when non-zero, and an
// ICC profile ("prof") when `icc` is not empty.
bool WriteHeif(const std::string& path, bool avif, const std::vector<uint8_t>& bgr, int width, int height,
               int orientation = 1, const std::vector<uint8_t>& alpha = {}, int quality = 90, bool fast = false,
               int nclxPrimaries = 0, const std::vector<uint8_t>& icc = {});

// Lossless unless `distance` > 0; orientation 1-8 in the file's header; in sRGB, or in the
// colour space of the ICC profile `icc`.
bool WriteJxl(const std::string& path, const std::vector<uint8_t>& bgr, int width, int height, int orientation = 1,
              const std::vector<uint8_t>& alpha = {}, bool container = false, float distance = 0, bool fast = false,
              const std::vector<uint8_t>& icc = {});

// A DNG of a w x h RGGB sensor whose raw values are `raw` (16-bit, w x h, top row first),
// white at 4095. With a preview, the first directory holds it as 8-bit RGB (bgr order in
// `preview`, previewWidth x previewHeight) and the sensor data lies in a SubIFD; without
// one, the first directory holds the sensor data. orientation 1-8. previewJpeg: the preview
// stored JPEG-compressed (as cameras store theirs), else uncompressed. `jpeg`, when not
// empty: the preview's JPEG as it is stored (a whole JPEG file of previewWidth x
// previewHeight), in place of one made from `preview`.
bool WriteDng(const std::string& path, const std::vector<uint16_t>& raw, int width, int height, int orientation = 1,
              const std::vector<uint8_t>& preview = {}, int previewWidth = 0, int previewHeight = 0,
              bool previewJpeg = false, const std::vector<uint8_t>& jpeg = {});

}  // namespace fixtures

// BMP files: the reader for every uncompressed depth, and the writer of packed pictures.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "zism.h"

#pragma pack(push, 1)
struct BITMAPFILEHEADER {
    uint16_t bfType;  // "BM"
    uint32_t bfSize;
    uint16_t bfReserved1;
    uint16_t bfReserved2;
    uint32_t bfOffBits;  // from the start of the file header to the first pixel byte
};
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14);

// Reads a BMP file; a path without an extension is tried again with ".bmp".
bool LoadBmp(ZIsm& picture, const std::string& path);
// Reads a BMP from the file's present position. A header that asks for more pixels than
// the file holds, for a depth or compression that is not read, or for more than 256
// colours, fails with the picture empty.
bool ReadBmp(ZIsm& picture, std::FILE* file, uint32_t storage);
// Writes the packed picture behind a file header: what DetachDibHandle gives, as a file.
bool SaveBmp(const ZIsm& picture, const std::string& path);

// True when the last part of the path (after the last '/') holds a '.'.
bool HasExtension(const std::string& path);

// Which files go to libraw, told from their first bytes and their first directory alone:
// the common decoder decides with it which plug-in reads a TIFF-structured file without
// loading libraw or libtiff, and the RAW decoder with the same rule.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decode.h"

namespace decoders {

// "II*\0" or "MM\0*": a TIFF structure.
bool TiffMagic(const uint8_t* h, size_t n);
// Containers that only camera raw files use: Olympus ORF, Panasonic RW2, Fujifilm RAF,
// Canon CR3.
bool RawOnlyMagic(const uint8_t* h, size_t n);
// Whether a TIFF-structured file is a camera's raw file: a Canon CR2 (its mark after the
// header), a DNG (the DNGVersion tag), or a file whose first directory names a camera
// maker (Make) and holds the sensor data itself (a colour filter array or linear raw
// photometric) or points to it (SubIFDs), as NEF, ARW and PEF files do. Plain TIFFs,
// scans and camera TIFFs among them, have neither. `d`: the whole file, `n` bytes.
bool CameraRawInTiff(const uint8_t* d, size_t n);
// A raw-only container or a camera's raw file in a TIFF structure.
bool GoesToLibraw(const uint8_t* d, size_t n);
// The same for a file where it lies: only its first bytes and its first directory are read.
bool GoesToLibraw(const Source& source);

}  // namespace decoders

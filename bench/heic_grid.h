// HEIC files laid out as phones write theirs: a 'grid' item whose picture is made of
// tiles (512 x 512 on phones), each tile an 'hvc1' item of its own, coded on its own.
// libheif encodes single pictures but cannot write grids, so each tile is encoded by
// libheif (x265) as a picture of its own, its coded data and properties (hvcC, ispe,
// colour) taken out of that file, and the grid's boxes are written around them: ftyp;
// meta with hdlr 'pict', pitm (the grid), iinf (the grid and the hidden tiles), iref
// 'dimg' from the grid to the tiles in rows, iprp (ipco: the properties, each distinct one
// once; ipma), iloc, idat (the grid's descriptor); then mdat with the tiles' data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace heic_grid {

struct Options {
    int Tile = 512;      // tile width and height in pixels
    int Quality = 85;    // x265 through libheif, 0-100
    bool Fast = false;   // x265's "ultrafast" preset
    int Threads = 4;     // tiles encoded at once
};

// bgr: width x height pixels, 3 bytes each (blue first), top row first. The right and
// bottom tiles are filled out by repeating the last column and row; the grid's output
// size crops them. Returns an empty string, or what went wrong.
std::string Write(const std::string& path, const std::vector<uint8_t>& bgr, int width, int height,
                  const Options& options = {});

}  // namespace heic_grid

// Writes "Palette.map": the inverse colour maps of the 8-, 4- and 1-bit displays at
// 0x4000, 0x5000 and 0x6000, each cell mapped to its nearest standard palette colour.
#include <cstdio>
#include <vector>

#include "zscrbase.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: brisu-palette-map OUT\n");
        return 2;
    }
    std::vector<uint8_t> file(kPaletteMapSize, 0);
    for (int depth : {8, 4, 1}) BuildInverseMap(depth == 8 ? 3 : depth == 4 ? 2 : 0, file.data() + InverseMapOffset(depth));
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out || std::fwrite(file.data(), 1, file.size(), out) != file.size() || std::fclose(out) != 0) {
        std::fprintf(stderr, "brisu-palette-map: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

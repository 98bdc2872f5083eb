/*
 * Writes a BGR picture as a HEIC file made of equal square tiles joined by a grid item. Worker
 * threads have libheif encode each tile as a small file of its own in memory, from which the coded
 * data and the property boxes are taken by walking the box structure. Equal properties are then
 * merged, and the boxes of the new file are built in memory: ftyp, meta, then the tile data in
 * mdat. The meta box holds file offsets into that data, so it is built twice, first to learn its
 * size. Errors travel as strings, empty meaning success.
 */
#include "heic_grid.h"

#include <libheif/heif.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <thread>

namespace heic_grid {

namespace {

using Bytes = std::vector<uint8_t>;

// ---- Reading the single-picture file libheif writes -------------------------------------

struct Reader {
    // Borrowed, not owned: the buffer must outlive the reader. Size is the end offset in that
    // buffer, not a length counted from At.
    const uint8_t* Data;
    size_t Size, At = 0;
    bool Ok = true;
    // Reads a big-endian number: bytes 01 02 give 258. A read past the end returns 0, leaves At
    // where it is and clears Ok, which stays false, so callers can test it after several reads.
    // Zero bytes is a valid request and gives 0, which absent iloc fields rely on.
    uint64_t Get(int bytes) {
        if (bytes < 0 || At + size_t(bytes) > Size) return Ok = false, 0;
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v = v << 8 | Data[At++];
        return v;
    }
};

struct Box {
    uint32_t Type = 0;
    size_t Start = 0, Body = 0, End = 0;  // offsets in the buffer: the header, the body, past the box
};

// The parameter type admits only four characters and their closing null. "meta" becomes
// 0x6D657461, and the casts through uint8_t keep a negative char from spreading its sign bits.
constexpr uint32_t Fourcc(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 | uint8_t(s[3]);
}

// The boxes between `from` and `to`.
std::vector<Box> Boxes(const Bytes& file, size_t from, size_t to) {
    std::vector<Box> boxes;
    // Fewer than 8 bytes cannot hold a size and a type, so a shorter remainder is ignored.
    while (from + 8 <= to) {
        Reader r{file.data(), to, from};
        Box box;
        box.Start = from;
        uint64_t size = r.Get(4);
        box.Type = uint32_t(r.Get(4));
        // Size 1 means that the real size follows the type in 8 bytes, which puts the body 16
        // bytes after the start instead of 8; size 0 means that the box runs to the end of the
        // range.
        if (size == 1) size = r.Get(8);
        else if (size == 0) size = to - from;
        box.Body = r.At;
        // A size smaller than the header would keep the walk from moving past the box. Stopping
        // here still returns the boxes found before it.
        if (!r.Ok || size < box.Body - from || from + size > to) break;
        box.End = from + size_t(size);
        boxes.push_back(box);
        from = box.End;
    }
    return boxes;
}

// The first box of that type, or null. The pointer is into the caller's vector, which must stay
// alive and unchanged while it is used.
const Box* Find(const std::vector<Box>& boxes, uint32_t type) {
    for (const Box& b : boxes)
        if (b.Type == type) return &b;
    return nullptr;
}

// A coded tile: its data (length-prefixed NAL units) and its property boxes, whole.
struct Tile {
    Bytes Data;
    std::vector<Bytes> Properties;
};

// Follows the primary item from pitm through ipma to its properties and through iloc to its data.
// Returns an empty string on success, otherwise the error; the tile may then be partly filled.
std::string TakeTile(const Bytes& file, Tile& tile) {
    const std::vector<Box> top = Boxes(file, 0, file.size());
    const Box* meta = Find(top, Fourcc("meta"));
    if (!meta) return "no meta box in libheif's file";
    // meta is a full box, so 4 bytes of version and flags come before its children.
    const std::vector<Box> inMeta = Boxes(file, meta->Body + 4, meta->End);
    const Box* pitm = Find(inMeta, Fourcc("pitm"));
    const Box* iloc = Find(inMeta, Fourcc("iloc"));
    const Box* iprp = Find(inMeta, Fourcc("iprp"));
    if (!pitm || !iloc || !iprp) return "libheif's file lacks pitm, iloc or iprp";
    Reader r{file.data(), pitm->End, pitm->Body};
    const int pitmVersion = int(r.Get(1));
    r.Get(3);
    // Item numbers take 2 bytes in version 0 of pitm and 4 in later ones; ipma and iloc each have
    // their own version rule below.
    const uint64_t item = r.Get(pitmVersion == 0 ? 2 : 4);

    // The item's properties through ipma (indices from 1 into ipco).
    const std::vector<Box> inIprp = Boxes(file, iprp->Body, iprp->End);
    const Box* ipco = Find(inIprp, Fourcc("ipco"));
    const Box* ipma = Find(inIprp, Fourcc("ipma"));
    if (!ipco || !ipma) return "libheif's file lacks ipco or ipma";
    const std::vector<Box> properties = Boxes(file, ipco->Body, ipco->End);
    r = Reader{file.data(), ipma->End, ipma->Body};
    const int ipmaVersion = int(r.Get(1));
    const uint32_t ipmaFlags = uint32_t(r.Get(3));
    for (uint64_t entries = r.Get(4); r.Ok && entries > 0; --entries) {
        const uint64_t id = r.Get(ipmaVersion < 1 ? 2 : 4);
        for (uint64_t n = r.Get(1); r.Ok && n > 0; --n) {
            // The mask drops the essential bit: 0x8003 in the two-byte form and 0x83 in the
            // one-byte form both give index 3. Meta decides anew which properties are essential.
            const uint64_t index = (ipmaFlags & 1) ? r.Get(2) & 0x7fff : r.Get(1) & 0x7f;
            // Skipped only after the read, since the entries of other items must still be consumed
            // to reach the next one.
            if (id != item) continue;
            if (index == 0 || index > properties.size()) return "ipma names a property that is not there";
            const Box& p = properties[index - 1];
            // Copied with its header, so that the box can go into the new ipco unchanged.
            tile.Properties.emplace_back(file.begin() + long(p.Start), file.begin() + long(p.End));
        }
    }

    // The item's data through iloc (file offsets, construction method 0).
    r = Reader{file.data(), iloc->End, iloc->Body};
    const int ilocVersion = int(r.Get(1));
    r.Get(3);
    const int sizes = int(r.Get(2));
    // Four field widths in bytes, packed in 4 bits each: 0x4400 means 4-byte offsets and lengths,
    // with no base offset and no extent index.
    const int offsetSize = sizes >> 12, lengthSize = sizes >> 8 & 15, baseSize = sizes >> 4 & 15;
    const int indexSize = ilocVersion >= 1 ? sizes & 15 : 0;
    for (uint64_t items = r.Get(ilocVersion < 2 ? 2 : 4); r.Ok && items > 0; --items) {
        const uint64_t id = r.Get(ilocVersion < 2 ? 2 : 4);
        const int method = ilocVersion >= 1 ? int(r.Get(2) & 15) : 0;
        r.Get(2);  // data reference index
        const uint64_t base = r.Get(baseSize);
        for (uint64_t extents = r.Get(2); r.Ok && extents > 0; --extents) {
            r.Get(indexSize);
            // The extent's offset counts from the item's base offset.
            const uint64_t offset = base + r.Get(offsetSize), length = r.Get(lengthSize);
            if (id != item) continue;
            if (method != 0) return "libheif's tile data is not in the file's own bytes";
            // The offset is tested first so that the subtraction cannot wrap below zero.
            if (offset > file.size() || length > file.size() - offset) return "iloc points past the file";
            // Extents are appended in the order listed, which joins an item stored in several
            // pieces.
            tile.Data.insert(tile.Data.end(), file.begin() + long(offset), file.begin() + long(offset + length));
        }
    }
    if (!r.Ok) return "libheif's iloc or ipma is cut short";
    if (tile.Data.empty() || tile.Properties.empty()) return "no data or properties for the coded tile";
    return {};
}

// Called by heif_context_write with the userdata given there, here the Bytes that receive the
// file. Appending works however many calls deliver it.
heif_error Collect(heif_context*, const void* data, size_t size, void* userdata) {
    Bytes& out = *static_cast<Bytes*>(userdata);
    out.insert(out.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

// One tile, its top-left corner at (x0, y0) of the picture, encoded by libheif.
std::string EncodeTile(const std::vector<uint8_t>& bgr, int width, int height, int x0, int y0, const Options& o,
                       Tile& tile) {
    // The pointers start null and each step runs only while there is no error, so the single exit
    // below releases just what was obtained.
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_image* image = nullptr;
    std::string error;
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code != heif_error_Ok)
        error = "libheif has no HEVC encoder here";
    if (error.empty() && (heif_image_create(o.Tile, o.Tile, heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                                            &image).code != heif_error_Ok ||
                          heif_image_add_plane(image, heif_channel_interleaved, o.Tile, o.Tile, 8).code != heif_error_Ok))
        error = "libheif cannot make a picture for a tile";
    Bytes file;
    if (error.empty()) {
        int stride = 0;
        uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        for (int y = 0; y < o.Tile; ++y) {
            // Rows and columns past the picture repeat its last ones, as each tile must be full
            // size. With a width of 100 and tiles of 64, the second column of tiles takes x = 99
            // for its last 28 pixels; the size stored for the grid cuts them off again.
            const int sy = std::min(y0 + y, height - 1);
            for (int x = 0; x < o.Tile; ++x) {
                const uint8_t* in = &bgr[(size_t(sy) * width + size_t(std::min(x0 + x, width - 1))) * 3];
                // The stride is libheif's and may be larger than three bytes per pixel times the
                // tile's width.
                uint8_t* out = plane + size_t(y) * size_t(stride) + size_t(x) * 3;
                // The input is BGR, the libheif plane RGB.
                out[0] = in[2], out[1] = in[1], out[2] = in[0];
            }
        }
        heif_encoder_set_lossy_quality(encoder, o.Quality);
        if (o.Fast) heif_encoder_set_parameter_string(encoder, "preset", "ultrafast");
        heif_writer writer{1, Collect};
        if (heif_context_encode_image(context, image, encoder, nullptr, nullptr).code != heif_error_Ok ||
            heif_context_write(context, &writer, &file).code != heif_error_Ok)
            error = "libheif cannot encode a tile";
    }
    if (error.empty()) error = TakeTile(file, tile);
    if (image) heif_image_release(image);
    if (encoder) heif_encoder_release(encoder);
    heif_context_free(context);
    return error;
}

// ---- Writing the grid --------------------------------------------------------------------

struct Writer {
    Bytes Out;
    void Put(uint64_t v, int bytes) {
        for (int i = bytes - 1; i >= 0; --i) Out.push_back(uint8_t(v >> (8 * i)));
    }
    void Put4cc(const char (&s)[5]) { Put(Fourcc(s), 4); }
    void Put(const Bytes& b) { Out.insert(Out.end(), b.begin(), b.end()); }
    // A box around what `body` writes; full boxes start with version and flags.
    template <class F>
    void Box(const char (&type)[5], F body) {
        // An index, not a pointer, because Out may move in memory as the body grows it.
        const size_t start = Out.size();
        Put(0, 4);
        Put4cc(type);
        body();
        const size_t size = Out.size() - start;
        // Only now is the length known, header included: a 4-byte body gives 00 00 00 0C. Nested
        // boxes are closed first, so the outer size covers them.
        for (int i = 0; i < 4; ++i) Out[start + size_t(i)] = uint8_t(size >> (24 - 8 * i));
    }
    template <class F>
    void FullBox(const char (&type)[5], int version, uint32_t flags, F body) {
        Box(type, [&] {
            Put(uint64_t(version), 1);
            Put(flags, 3);
            body();
        });
    }
};

// A whole box's type (its size first, 4 bytes; boxes taken by TakeTile are at least 8 long).
uint32_t TypeOf(const Bytes& box) {
    return uint32_t(box[4]) << 24 | uint32_t(box[5]) << 16 | uint32_t(box[6]) << 8 | box[7];
}

// Builds the whole meta box. The grid is item 1 and the tiles are items 2 onwards in the order of
// `tiles`; dataStart is the file offset of the first tile's data. tileProperties holds indices
// from 1 into `properties`.
Bytes Meta(const std::vector<Tile>& tiles, const std::vector<Bytes>& properties,
           const std::vector<std::vector<int>>& tileProperties, const Bytes& grid, int width, int height,
           uint64_t dataStart) {
    const int gridId = 1;
    const int count = int(tiles.size());
    Writer w;
    w.FullBox("meta", 0, 0, [&] {
        w.FullBox("hdlr", 0, 0, [&] {
            w.Put(0, 4);
            w.Put4cc("pict");
            w.Put(0, 12);
            w.Put(0, 1);  // an empty name
        });
        w.FullBox("pitm", 0, 0, [&] { w.Put(gridId, 2); });
        w.FullBox("iinf", 0, 0, [&] {
            w.Put(uint64_t(count + 1), 2);
            for (int id = gridId; id <= count + 1; ++id)
                w.FullBox("infe", 2, id == gridId ? 0 : 1, [&] {  // flag 1: hidden (a tile)
                    w.Put(uint64_t(id), 2);
                    w.Put(0, 2);
                    if (id == gridId) w.Put4cc("grid");
                    else w.Put4cc("hvc1");
                    w.Put(0, 1);
                });
        });
        w.FullBox("iref", 0, 0, [&] {
            // From the grid to its tiles. The order of this list places them, left to right and
            // then top to bottom, so it must stay the order in which Write numbers the tiles.
            w.Box("dimg", [&] {
                w.Put(gridId, 2);
                w.Put(uint64_t(count), 2);
                for (int i = 0; i < count; ++i) w.Put(uint64_t(gridId + 1 + i), 2);
            });
        });
        w.Box("iprp", [&] {
            w.Box("ipco", [&] {
                // A property's position here is the index ipma refers to. Putting the grid's ispe
                // last leaves the tiles' indices as they are: after 3 tile properties it is number
                // 4.
                for (const Bytes& p : properties) w.Put(p);
                w.FullBox("ispe", 0, 0, [&] {  // the grid's own size, the last property
                    w.Put(uint64_t(width), 4);
                    w.Put(uint64_t(height), 4);
                });
            });
            // Indices of 15 bits (flag 1), the top bit marking an essential property.
            w.FullBox("ipma", 0, 1, [&] {
                w.Put(uint64_t(count + 1), 4);
                // The grid: its size, and the tiles' colour and pixel properties.
                std::vector<int> gridProperties{int(properties.size()) + 1};
                // Taken from the first tile, which stands for them all. Its ispe is left out
                // because it gives the tile's size, not the grid's.
                for (int index : tileProperties[0]) {
                    const uint32_t type = TypeOf(properties[size_t(index - 1)]);
                    if (type == Fourcc("colr") || type == Fourcc("pixi")) gridProperties.push_back(index);
                }
                w.Put(gridId, 2);
                w.Put(gridProperties.size(), 1);
                for (int index : gridProperties) w.Put(uint64_t(index), 2);
                for (int i = 0; i < count; ++i) {
                    w.Put(uint64_t(gridId + 1 + i), 2);
                    w.Put(tileProperties[size_t(i)].size(), 1);
                    for (int index : tileProperties[size_t(i)]) {
                        // hvcC holds the decoder's configuration, without which a tile cannot be
                        // decoded; index 1 is then written as 0x8001.
                        const bool essential = TypeOf(properties[size_t(index - 1)]) == Fourcc("hvcC");
                        w.Put(uint64_t(index) | (essential ? 0x8000 : 0), 2);
                    }
                }
            });
        });
        // Offsets and lengths of 4 bytes, no base offset; version 1 for the construction
        // method (1: the grid's descriptor in idat; 0: the tiles in the file).
        w.FullBox("iloc", 1, 0, [&] {
            w.Put(0x4400, 2);
            w.Put(uint64_t(count + 1), 2);
            w.Put(gridId, 2);
            w.Put(1, 2);
            w.Put(0, 2);
            w.Put(1, 2);
            // Offset 0 within idat, not within the file, because of construction method 1 above.
            w.Put(0, 4);
            w.Put(grid.size(), 4);
            // Runs through the tiles as Write puts them into mdat: starting at 500, tiles of 100
            // and 50 bytes get offsets 500 and 600. Changing one order without the other makes the
            // offsets wrong.
            uint64_t at = dataStart;
            for (int i = 0; i < count; ++i) {
                w.Put(uint64_t(gridId + 1 + i), 2);
                w.Put(0, 2);
                w.Put(0, 2);
                w.Put(1, 2);
                w.Put(at, 4);
                w.Put(tiles[size_t(i)].Data.size(), 4);
                at += tiles[size_t(i)].Data.size();
            }
        });
        w.Box("idat", [&] { w.Put(grid); });
    });
    return w.Out;
}

}  // namespace

// The pixels are three bytes each, BGR, rows from the top without padding. Returns an empty string
// on success, otherwise what went wrong.
std::string Write(const std::string& path, const std::vector<uint8_t>& bgr, int width, int height,
                  const Options& o) {
    if (width < 1 || height < 1 || o.Tile < 8 || bgr.size() != size_t(width) * size_t(height) * 3)
        return "the picture's size and its pixels do not match";
    // Rounded up, so a partly covered last column or row gets a tile too: 1000 pixels in tiles of
    // 512 need 2.
    const int columns = (width + o.Tile - 1) / o.Tile, rows = (height + o.Tile - 1) / o.Tile;
    // The grid's descriptor stores rows and columns less one in a byte each, and the output size
    // in 16 bits.
    if (columns > 256 || rows > 256 || width > 65535 || height > 65535) return "too many tiles for one grid";
    std::vector<Tile> tiles(size_t(columns) * size_t(rows));
    // Both vectors have their full size before the threads start, and each thread writes only the
    // elements whose number it took, so no lock is needed.
    std::vector<std::string> errors(tiles.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < std::max(1, o.Threads); ++t)
        workers.emplace_back([&] {
            // The atomic counter gives each tile to one thread. Tiles are numbered row by row:
            // with 4 columns, number 5 is column 1 of row 1, counting from 0.
            for (size_t i; (i = next++) < tiles.size();)
                errors[i] = EncodeTile(bgr, width, height, int(i % size_t(columns)) * o.Tile,
                                       int(i / size_t(columns)) * o.Tile, o, tiles[i]);
        });
    for (std::thread& t : workers) t.join();
    // Read only after the joins; with several failures the lowest-numbered tile's error is
    // returned, not the earliest in time.
    for (const std::string& e : errors)
        if (!e.empty()) return e;

    // Each distinct property once (the tiles' hvcC and ispe are normally all alike).
    std::vector<Bytes> properties;
    std::vector<std::vector<int>> tileProperties;
    for (const Tile& tile : tiles) {
        std::vector<int> indices;
        // Boxes are compared byte for byte, header included; each tile keeps the indices, counted
        // from 1, of its own properties.
        for (const Bytes& p : tile.Properties) {
            auto found = std::find(properties.begin(), properties.end(), p);
            if (found == properties.end()) found = properties.insert(properties.end(), p);
            indices.push_back(int(found - properties.begin()) + 1);
        }
        tileProperties.push_back(indices);
    }
    // ipma has 15 bits for an index; the extra one is the grid's own ispe.
    if (properties.size() + 1 > 0x7fff) return "too many distinct tile properties";

    // The grid's descriptor: version 0, 16-bit output sizes.
    const Bytes grid{0, 0, uint8_t(rows - 1), uint8_t(columns - 1), uint8_t(width >> 8), uint8_t(width),
                     uint8_t(height >> 8), uint8_t(height)};
    Writer ftyp;
    ftyp.Box("ftyp", [&] {
        ftyp.Put4cc("heic");
        ftyp.Put(0, 4);
        ftyp.Put4cc("mif1");
        ftyp.Put4cc("heic");
    });
    // The meta box's size does not depend on the offsets it holds: measure it, then write it.
    const size_t metaSize = Meta(tiles, properties, tileProperties, grid, width, height, 0).size();
    // The 8 is the mdat header: with an ftyp of 24 bytes and a meta of 976, the first tile starts
    // at 1008.
    const uint64_t dataStart = ftyp.Out.size() + metaSize + 8;
    uint64_t dataSize = 0;
    for (const Tile& t : tiles) dataSize += t.Data.size();
    // Both the iloc offsets and the mdat size are 32-bit fields.
    if (dataStart + dataSize > 0xffffffffu) return "the tiles need more than 4 GB";
    const Bytes meta = Meta(tiles, properties, tileProperties, grid, width, height, dataStart);

    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return "cannot write " + path;
    Writer mdatHeader;
    mdatHeader.Put(8 + dataSize, 4);
    mdatHeader.Put4cc("mdat");
    bool ok = std::fwrite(ftyp.Out.data(), 1, ftyp.Out.size(), f) == ftyp.Out.size() &&
              std::fwrite(meta.data(), 1, meta.size(), f) == meta.size() &&
              std::fwrite(mdatHeader.Out.data(), 1, 8, f) == 8;
    for (const Tile& t : tiles) ok = ok && std::fwrite(t.Data.data(), 1, t.Data.size(), f) == t.Data.size();
    // fclose comes first in the expression so that the file is closed even after a failed write;
    // its own result counts too, as buffered data may fail to be written only then.
    ok = std::fclose(f) == 0 && ok;
    return ok ? std::string() : "cannot write " + path;
}

}  // namespace heic_grid

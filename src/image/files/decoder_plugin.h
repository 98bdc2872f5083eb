/*
 * The decoder plug-in interface.
 *
 * A decoder is a shared library loaded at run time. Two kinds exist:
 *
 *   - per-format decoders, named "wbq" + file extension + "32.so" (wbqjpg32.so,
 *     wbqpng32.so, ...), which read an open file descriptor;
 *   - the common decoder "wbqall32.so", which reads a path and recognises the format
 *     from the file's first bytes.
 *
 * The program asks a decoder for the picture's header, creates an empty picture of that
 * type and size, and hands the decoder the picture's memory to write the pixel rows into.
 * The memory is a packed bitmap: a BITMAPINFOHEADER at offset 0 (whose height is positive
 * for rows stored bottom-up and negative for top-down), optional masks, the colour table,
 * and from BitsOffset on the rows, each ((bits x width + 31) / 32) x 4 bytes long. A
 * decoder writes every row of the picture there, in that row order and stride, and
 * nothing outside the rows.
 *
 * Pixel formats are those of the image type codes in bitmap_types.h: colour pictures
 * arrive as 24-bit blue, green, red; 8-bit palette pictures as type 3 with their palette,
 * 8-bit grey pictures as type 5. Transparent pixels are composed over black.
 *
 * All entry points use the platform's C calling convention and are exported with default
 * visibility. No entry point calls back into the program except the waiting callback.
 */
#ifndef BRISU_DECODER_PLUGIN_H
#define BRISU_DECODER_PLUGIN_H

#include <stdint.h>

#include "bitmap_types.h"
#include "global_mem.h"

#ifdef __cplusplus
extern "C" {
#endif

#define WBQ_EXPORT __attribute__((visibility("default")))

/* A logical palette made by a decoder. The decoder allocates it with malloc(); the
 * program takes it over and releases it with free(). */
typedef struct WbqPaletteEntry {
    uint8_t Red, Green, Blue, Flags;
} WbqPaletteEntry;

typedef struct WbqPalette {
    uint16_t Version; /* 0x300 */
    uint16_t Count;   /* entries used, 1 to 256 */
    WbqPaletteEntry Entries[256];
} WbqPalette;

/* Filled by wbqReadHeader. The program reserves the whole record and sets Palette to
 * none before the call. */
typedef struct WbqHeader {
    int16_t Type;        /* image type code (ZISM_*) */
    int16_t Width;       /* pixels */
    int16_t Height;      /* rows; negative for a top-down picture */
    uint8_t Unused[10];
    WbqPalette* Palette; /* the picture's palette, or none */
    uint8_t Reserved[16];
} WbqHeader;

/* Where the pixels go (filled by the program). */
enum { WBQ_STORAGE_HANDLE = 1, WBQ_STORAGE_ADDRESS = 2 };
typedef struct StorageDesc {
    uint32_t Size;   /* bytes of the whole packed picture */
    uint16_t Kind;   /* WBQ_STORAGE_HANDLE or WBQ_STORAGE_ADDRESS */
    uint16_t Unused;
    union {
        ZHGLOBAL Handle; /* kind 1: the memory is at Handle->Address */
        void* Address;   /* kind 2: the memory itself */
    } Where;
} StorageDesc;

/* Called now and then while a decoder works; the arguments are free for the decoder's use
 * and the result (0) is ignored. */
typedef int32_t (*WbqWaitingCallback)(int32_t, int32_t, int32_t);

/* --- Per-format decoders --------------------------------------------------------- */

/* Reads the header of the file open at `fd` (read-only, at its start).
 * `header`: the record to fill; `one`: always 1.
 * Returns non-zero when the file is of the decoder's format and the record is filled. */
typedef int32_t (*WbqReadHeaderFn)(int32_t fd, WbqHeader* header, int32_t one);

/* Writes the picture's rows into the storage. `fd`: the file, read from its start;
 * `storage`: the picture's memory; `bitsOffset`: where the rows start in it.
 * The result is not examined; the rows are what counts. */
typedef int32_t (*WbqReadDIBImgFn)(int32_t fd, const StorageDesc* storage, int32_t bitsOffset);

/* Sets the waiting callback for the following reads; none switches it off. */
typedef int32_t (*WbqSetWaitingCallbackFn)(WbqWaitingCallback callback);

/* --- The common decoder -------------------------------------------------------------- */

/* Reads the header of the picture file at `path`. `header`: 40 bytes followed by room for
 * three 32-bit masks. Fills width, height (positive), bits per pixel (1, 4, 8, 24, 32),
 * compression and masks, the resolutions (pixels per metre, 0 when unknown) and the
 * colours-used count. Returns non-zero on success. */
typedef int32_t (*AllReadHeaderFn)(const char* path, BITMAPINFOHEADER* header);

/* The palette of the picture at `path`, or none for pictures without one. */
typedef WbqPalette* (*AllReadPaletteFn)(const char* path);

/* Writes the rows of the picture at `path` into the storage, from `bitsOffset` on.
 * `callback` may be none. Returns non-zero when every row was written. */
typedef int32_t (*AllReadDIBImgFn)(const char* path, const StorageDesc* storage, int32_t bitsOffset,
                                   WbqWaitingCallback callback);

/* The folder that holds the per-format decoders, zero-terminated; "" when unknown. */
typedef const char* (*AllGetCommonPathFn)(void);

/* --- Optional entry points ----------------------------------------------------------
 * Looked up by name and used only when present; decoders without them keep working.
 *
 * Reduced-size reads, for pictures that are going to be shrunk anyway: a decoder that can
 * decode at a reduced size (JPEG's scaled inverse DCT) delivers the picture at `scale`
 * eighths of its own size (scale 1, 2, 4 or 8), each side rounded up ((side x scale + 7)
 * / 8), already turned as its EXIF orientation says. Scale 8 is the full read.
 *
 * AllReadHeaderScaled: as AllReadHeader, with the width and height of the reduced read.
 * Returns 0 when the picture cannot be read at that scale (every format but JPEG and
 * HEIF, for scales below 8); the program then reads it at full size. HEIF (HEIC, AVIF)
 * files are read reduced through a thumbnail they store of the same picture (shape,
 * transparency, colours): for each scale the largest no larger than the reduced size at
 * that scale, else the smallest larger one, so its size is not that of the scale; the
 * program takes it only when it has at least the pixels it needs.
 * AllReadDIBImgScaled: as AllReadDIBImg, for a picture made at the size that
 * AllReadHeaderScaled gave for the same scale.
 * wbqReadHeaderScaled, wbqReadDIBImgScaled: the same for a per-format decoder, with the
 * arguments of wbqReadHeader and wbqReadDIBImg and the scale last. The JPEG decoders
 * (wbqjpg32, wbqjpeg32) read at every scale, the HEIF ones (wbqheic32, wbqheif32,
 * wbqavif32) through thumbnails as above; the others answer 0 below 8.
 */
typedef int32_t (*AllReadHeaderScaledFn)(const char* path, BITMAPINFOHEADER* header, int32_t scale);
typedef int32_t (*AllReadDIBImgScaledFn)(const char* path, const StorageDesc* storage, int32_t bitsOffset,
                                         WbqWaitingCallback callback, int32_t scale);
typedef int32_t (*WbqReadHeaderScaledFn)(int32_t fd, WbqHeader* header, int32_t one, int32_t scale);
typedef int32_t (*WbqReadDIBImgScaledFn)(int32_t fd, const StorageDesc* storage, int32_t bitsOffset, int32_t scale);

/* AllReadDecoderName: the name of the format decoder that reads the picture at `path`
 * ("jpeg", "png", "heif", "jxl", "raw", ...), a static text; none when no decoder takes
 * the file. For diagnostics. */
typedef const char* (*AllReadDecoderNameFn)(const char* path);

/* Colour descriptions: the colour space the delivered pixels are in, for the program to
 * bring them to sRGB. A decoder fills the record the program hands it (cleared to zero,
 * Size set to the record's size) with one of these kinds:
 *
 *   WBQ_COLOUR_NONE: no description, or the pixels are already in sRGB; they are shown
 *     as they are. (Decoders without the entry points read this way.)
 *   WBQ_COLOUR_PROFILE: an embedded ICC profile, Profile/ProfileBytes; the decoder
 *     allocates it with malloc() and the program releases it with free().
 *   WBQ_COLOUR_CODED: coded primaries and transfer, as the code points of ITU-T H.273
 *     (HEIF and AVIF "nclx": Primaries 1 BT.709, 9 BT.2020, 12 Display P3, ...;
 *     Transfer 13 sRGB, 1 BT.709, 8 linear, ...).
 *   WBQ_COLOUR_CHROMATICITIES: CIE xy chromaticities of the white point and the three
 *     primaries, and the encoding gamma (a value in the file is this power of the
 *     linear light; 0.45455 for a 2.2 display), as PNG's cHRM and gAMA give them.
 *   WBQ_COLOUR_ADOBE_RGB: Adobe RGB (1998), said by a camera's EXIF data alone.
 *
 * A description the program cannot use (a damaged profile, one of another colour space
 * than the pixels) is ignored: the pixels are shown as sRGB. Pixels a decoder has brought
 * to sRGB itself (CMYK JPEGs through their profile) come with WBQ_COLOUR_NONE.
 */
enum {
    WBQ_COLOUR_NONE = 0,
    WBQ_COLOUR_PROFILE = 1,
    WBQ_COLOUR_CODED = 2,
    WBQ_COLOUR_CHROMATICITIES = 3,
    WBQ_COLOUR_ADOBE_RGB = 4
};
typedef struct WbqColour {
    uint32_t Size;          /* bytes of this record, set by the program */
    int32_t Kind;           /* WBQ_COLOUR_* */
    uint8_t* Profile;       /* kind 1: the ICC profile, malloc()ed by the decoder */
    uint32_t ProfileBytes;  /* kind 1 */
    uint16_t Primaries;     /* kind 2: H.273 colour primaries */
    uint16_t Transfer;      /* kind 2: H.273 transfer characteristics */
    double White[2];        /* kind 3: x, y */
    double Red[2], Green[2], Blue[2];
    double Gamma;           /* kind 3: encoding gamma, 0.45455 for 2.2 */
} WbqColour;

/* AllReadColour: the colour description of the picture at `path`, for the pixels that
 * AllReadDIBImg and AllReadDIBImgScaled deliver. Returns non-zero when the record was
 * filled (its kind may be WBQ_COLOUR_NONE), 0 when the file cannot be read.
 * wbqReadColour: the same for a per-format decoder, for the file open at `fd`. */
typedef int32_t (*AllReadColourFn)(const char* path, WbqColour* colour);
typedef int32_t (*WbqReadColourFn)(int32_t fd, WbqColour* colour);

/* AllSetColourManagement, wbqSetColourManagement: whether the following reads of the
 * calling thread bring the pictures the decoder converts itself (CMYK JPEGs with a
 * profile) to sRGB through their profile (non-zero, the start) or by the plain ink rule
 * of decoders without colour management (0). Returns 0. */
typedef int32_t (*AllSetColourManagementFn)(int32_t on);
typedef int32_t (*WbqSetColourManagementFn)(int32_t on);

#ifdef __cplusplus
}
#endif

#endif

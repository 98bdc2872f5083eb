/*
 * The packed-bitmap records: the 40-byte information header and the colour-table entry,
 * little-endian, exactly as they stand in BMP files and in packed pictures.
 */
#ifndef BRISU_BITMAP_TYPES_H
#define BRISU_BITMAP_TYPES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#pragma pack(push, 1)
typedef struct BITMAPINFOHEADER {
    uint32_t biSize;          /* 40 */
    int32_t biWidth;          /* pixels */
    int32_t biHeight;         /* rows; positive: stored bottom-up, negative: top-down */
    uint16_t biPlanes;        /* 1 */
    uint16_t biBitCount;      /* bits per pixel */
    uint32_t biCompression;   /* 0 plain, 3 bit fields (three masks follow the header) */
    uint32_t biSizeImage;     /* bytes of the pixel rows */
    int32_t biXPelsPerMeter;  /* resolution, pixels per metre */
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;       /* colour-table entries */
    uint32_t biClrImportant;
} BITMAPINFOHEADER;

typedef struct RGBQUAD {
    uint8_t rgbBlue;
    uint8_t rgbGreen;
    uint8_t rgbRed;
    uint8_t rgbReserved;
} RGBQUAD;
#pragma pack(pop)

/* Image type codes, shared with the decoder plug-ins. */
enum {
    ZISM_1BIT = 0,        /* two-colour */
    ZISM_24BIT = 1,       /* blue, green, red bytes */
    ZISM_4BIT_COLOUR = 2, /* 4-bit colour indices */
    ZISM_8BIT_COLOUR = 3, /* 8-bit colour indices */
    ZISM_4BIT_GREY = 4,   /* 4-bit grey levels */
    ZISM_8BIT_GREY = 5,   /* 8-bit grey levels */
    ZISM_16BIT_555 = 6,   /* 16-bit 5-5-5 */
    ZISM_16BIT_565 = 7,   /* 16-bit 5-6-5 */
    ZISM_32BIT = 8,       /* blue, green, red, unused */
    ZISM_48BIT = 9,       /* three 16-bit channels */
    ZISM_16BIT_RAW = 10,  /* 16-bit words without masks */
    ZISM_NONE = 11        /* no picture */
};

#define BI_RGB 0
#define BI_BITFIELDS 3

#ifdef __cplusplus
}
static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(sizeof(RGBQUAD) == 4);
#endif

#endif

// The RGB pictures of our HEIF decoders (see heif_rgb_image.h).
#include "heif_rgb_image.h"

#include <libheif/heif.h>

#include <utility>

#include "parallel_rows.h"

namespace decoders {

heif_image* EmptyRgbImage(int w, int h) {
    heif_image* image = nullptr;
    if (heif_image_create(w, h, heif_colorspace_RGB, heif_chroma_444, &image).code != heif_error_Ok) return nullptr;
    for (heif_channel channel : {heif_channel_R, heif_channel_G, heif_channel_B})
        if (heif_image_add_plane(image, channel, w, h, 8).code != heif_error_Ok) {
            // Releasing the half-built picture here means a null answer leaves the caller nothing
            // to free.
            heif_image_release(image);
            return nullptr;
        }
    return image;
}

EmptyRgbAhead::EmptyRgbAhead(int w, int h) : Width(w), Height(h) {
    // With one thread nothing is started, and Take makes the picture on the calling thread.
    if (ParallelThreads() < 2) return;
    try {
        // If the thread cannot start, the exception is swallowed: Maker stays unjoinable, Image
        // stays null, and Take falls back in the same way.
        Maker = std::thread([this] { Image = EmptyRgbImage(Width, Height); });
    } catch (...) {
    }
}

EmptyRgbAhead::~EmptyRgbAhead() {
    // The thread writes Image through this object, so it must end before Image is read or the
    // members go.
    if (Maker.joinable()) Maker.join();
    if (Image) heif_image_release(Image);
}

heif_image* EmptyRgbAhead::Take(int w, int h) {
    if (Maker.joinable()) Maker.join();
    heif_image* image = nullptr;
    // The swap passes ownership to the caller and leaves Image null, so the destructor cannot
    // release it again. A picture made as 4000 x 3000 does not serve 3000 x 4000; it stays here
    // for the destructor.
    if (Image && w == Width && h == Height) std::swap(image, Image);
    return image ? image : EmptyRgbImage(w, h);
}

heif_image* RgbImageOf(const YcbcrPlanes& in, const YcbcrCoding& coding, EmptyRgbAhead* ahead) {
    heif_image* image = ahead ? ahead->Take(in.Width, in.Height) : EmptyRgbImage(in.Width, in.Height);
    if (!image) return nullptr;
    static constexpr heif_channel kPlanes[3] = {heif_channel_R, heif_channel_G, heif_channel_B};
    RgbPlanes out;
    for (int c = 0; c < 3; ++c) {
        int stride = 0;
        if (!(out.Planes[c] = heif_image_get_plane(image, kPlanes[c], &stride))) {
            heif_image_release(image);
            return nullptr;
        }
        out.Strides[c] = stride;
    }
    ParallelRows(in.Height, 16, [&](int first, int end) { YcbcrRowsToRgb(in, coding, out, first, end); });
    return image;
}

}  // namespace decoders

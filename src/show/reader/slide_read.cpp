#include "slide_read.h"

#include <sys/stat.h>

bool JpegRouteOnly(const std::string& programFolder) {
    struct stat info {};
    return stat((programFolder + "wbqbmp32.so").c_str(), &info) != 0;
}

bool ReadSlidePicture(ZJpegIsm& picture, const std::string& path, const SlideReadParams& params, ZSize& fileSize,
                      std::unique_ptr<ZIsm>* motionSource) {
    if (path.empty()) return false;
    // Only the pixels the view size needs are decoded (a 1/8 read of a 24-megapixel JPEG
    // for a 720-pixel view), grown by the zoom when the photo is to move; the sizes the
    // show keeps are the file's own.
    const double zoom = motionSource ? params.MotionZoom : 0;
    ReducedRead read = ReadForView(params.ViewSize, params.ScreenHeight, params.FullDecode, zoom);
    read.ManageColour = params.ManageColour;
    // The colours are brought to sRGB after the scaling when it leaves fewer pixels; a
    // photo that is to move keeps the read's colours for its motion source too.
    read.ColourLater = !motionSource;
    if (!(params.UseJpegRoute ? picture.LoadJpegFast(path, read) : LoadWithCommonDecoder(picture, path, read)))
        return false;
    fileSize = {read.OwnWidth, read.OwnHeight};
    if (motionSource) *motionSource = MakeMotionSource(picture, params.ViewSize, params.ScreenHeight, fileSize, zoom);
    // A picture that cannot be prepared (no memory for the scaled copy) is shown as read.
    PreparePicture(picture, params.ViewSize, params.ScreenHeight, fileSize, PendingColour(read));
    return true;
}

int ReadFirstReadable(ZJpegIsm& picture, const SlideReadRequest& request, ZSize& fileSize,
                      std::unique_ptr<ZIsm>* motionSource, SlideReadFunction read, MissingFiles* kept) {
    MissingFiles own;
    MissingFiles& missing = kept ? *kept : own;
    for (size_t i = 0; i < request.Paths.size(); ++i) {
        const std::string_view path = request.Paths[i];
        if (!missing.Known(path) && read(picture, std::string(path), request.Params, fileSize, motionSource))
            return int(i);
        missing.Unreadable(path);
    }
    return -1;
}

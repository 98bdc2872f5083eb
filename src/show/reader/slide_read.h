// One slide's picture read for the show: decoded at the reduced size its view needs (the
// file's own size for view size 3; grown by the zoom of a photo that is to move), made
// true colour, scaled to the view size and framed. It touches nothing of the show, so
// the show can run it on any thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "missing_files.h"
#include "picture_files.h"
#include "picture_prep.h"

struct SlideReadParams {
    int ViewSize = 0;
    int ScreenHeight = 0;       // device pixels
    bool FullDecode = false;    // at full size, however small the view
    bool UseJpegRoute = false;  // through the JPEG plug-in alone, not the common decoder
    double MotionZoom = 0;      // the pan and zoom's zoom; 0 for a photo that keeps still
    bool ManageColour = true;   // brought to sRGB by the file's colour profile (ColourManagement)
};

// `picture` gets the prepared picture and `fileSize` the picture's size in its file
// (whatever size was decoded); `motionSource`, when given, the photo its motion draws
// from. False when the file cannot be read.
bool ReadSlidePicture(ZJpegIsm& picture, const std::string& path, const SlideReadParams& params, ZSize& fileSize,
                      std::unique_ptr<ZIsm>* motionSource = nullptr);

// Paths one after another in one block: a request for a million slides copies their
// paths without a million allocations.
class PathList {
public:
    void push_back(std::string_view path) {
        Text.append(path);
        Ends.push_back(Text.size());
    }
    size_t size() const { return Ends.size(); }
    bool empty() const { return Ends.empty(); }
    std::string_view operator[](size_t i) const {
        const size_t start = i == 0 ? 0 : Ends[i - 1];
        return std::string_view(Text).substr(start, Ends[i] - start);
    }

private:
    std::string Text;
    std::vector<size_t> Ends;
};

// Whether pictures are read through the JPEG plug-in alone (SlideReadParams::UseJpegRoute):
// so when the BMP plug-in is not in `programFolder` (which ends in '/').
bool JpegRouteOnly(const std::string& programFolder);

// The slides to try, in order: the first whose picture can be read is read.
struct SlideReadRequest {
    PathList Paths;
    SlideReadParams Params;
    bool WantMotionSource = false;
};

using SlideReadFunction = bool (*)(ZJpegIsm& picture, const std::string& path, const SlideReadParams& params,
                                   ZSize& fileSize, std::unique_ptr<ZIsm>* motionSource);

// The index in `request.Paths` of the picture read, or -1 when none could be; files known
// to be missing (MissingFiles: a folder gone, or a listing of the folder without them) are
// not looked for.
// `missing`, when given, keeps what the pass found out, for the slides after the request's.
int ReadFirstReadable(ZJpegIsm& picture, const SlideReadRequest& request, ZSize& fileSize,
                      std::unique_ptr<ZIsm>* motionSource, SlideReadFunction read = ReadSlidePicture,
                      MissingFiles* missing = nullptr);

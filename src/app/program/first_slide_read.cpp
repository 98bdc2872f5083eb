/*
 * Works out, on the read's own thread, which slide the show will ask for first and with what
 * parameters, and hands that to a PrefetchedRead. FirstRead goes from the settings to the command
 * line, the screen height and the album, and gives up with nullopt as soon as the first slide
 * cannot be foretold. Giving up costs only the head start, as the show loads the album again
 * itself.
 */
#include "first_slide_read.h"

#include <thread>

#include "command_line.h"
#include "message_box.h"
#include "motion_path.h"
#include "program_folder.h"
#include "show_settings.h"
#include "start_album.h"

namespace {
// The album's messages wait for the show's own load of it, which shows them.
class NoMessages : public MessageBoxHost {
public:
    // Answers at once, since nobody can be asked on this thread: a plain notice is acknowledged,
    // and any question gets No.
    MessageAnswer ShowMessage(const std::string&, const std::string&, MessageButtons buttons, MessageIcon) override {
        return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::No;
    }
};

std::optional<SlideReadRequest> FirstRead(const std::vector<std::string>& arguments, const std::string& folder,
                                          const std::string& settingsPath, const std::function<int()>& screenHeight,
                                          const std::function<void()>& beforeRead) {
    // The settings come first because their colour management decides how beforeRead runs. That
    // call in turn stands ahead of every return below: main's future for the skin is filled by it,
    // even when no slide is read.
    const ShowSettings settings = ReadSettings(settingsPath);
    // The program's own read runs beside the slide's where both read with colour
    // management on (as the program's own pictures are read), else before it.
    if (beforeRead && settings.ColourManagement != 0) std::thread(beforeRead).detach();
    else if (beforeRead) beforeRead();
    const StartRequest start = ReadCommandLine(arguments);
    // This and the next two tests need no album, so they come before the costly load.
    if (start.OpenSettingsOnly || ScreenNumber(start, kMaxScreenNumber) > 0) return std::nullopt;
    const int height = screenHeight ? screenHeight() : 0;
    if (height <= 0) return std::nullopt;
    if (settings.Shuffle != 0) return std::nullopt;
    NoMessages messages;
    SlideList album(folder, kProgramName, messages);
    bool byDate = false;
    // byDate is set during the load, so an album ordered by date can be turned away only
    // afterwards.
    if (!LoadStartAlbum(album, start, settings, byDate) || byDate) return std::nullopt;
    // The show starts on the item after CurrentIndex: -1 leads to item 0. LastIndex is itself a
    // valid item, hence the test with > and not >=.
    const int first = album.CurrentIndex + 1;
    if (first < 0 || first > album.LastIndex) return std::nullopt;
    // As the show asks for its first read (ShowCore::ReadParams, StartRead).
    SlideReadRequest request;
    // The show takes this read only if its own request is the same, so a change to how the show
    // fills its parameters must be repeated here.
    request.Paths.push_back(album.Item(first).Path);
    request.Params.ViewSize = settings.ViewSize;
    request.Params.ScreenHeight = height;
    request.Params.FullDecode = false;
    request.Params.UseJpegRoute = JpegRouteOnly(folder);
    request.Params.MotionZoom = MotionZoom(settings.Motion);
    request.Params.ManageColour = settings.ColourManagement != 0;
    request.WantMotionSource = true;
    return request;
}
}  // namespace

std::shared_ptr<PrefetchedRead> StartFirstSlideRead(std::vector<std::string> arguments, std::string programFolder,
                                                    std::string settingsPath, std::function<int()> screenHeight,
                                                    std::function<void()> first) {
    // The closure owns everything it uses, because it may run after this function has returned.
    // Here settings is the file's path, not the settings read from it.
    return std::make_shared<PrefetchedRead>(
        [arguments = std::move(arguments), folder = std::move(programFolder), settings = std::move(settingsPath),
         screenHeight = std::move(screenHeight), first = std::move(first)] {
            return FirstRead(arguments, folder, settings, screenHeight, first);
        });
}

// CShowApp: the program's start-up. In order: the single-instance guard, the skin
// pictures, the program folder and the settings file, the slide list, the show window,
// the sound, the command line, the list file and the first picture.
#pragma once

#include <QObject>
#include <array>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "command_line.h"
#include "end_signals.h"
#include "message_boxes.h"
#include "mpris_service.h"
#include "instance_guard.h"
#include "program_paths.h"
#include "show_window.h"
#include "slide_list.h"
#include "window_remote.h"
#include "zism.h"

class LoadedSoundPlayer;

class CShowApp : public QObject {
    Q_OBJECT

public:
    // `arguments` without the program's own name, as the system gave them (a path need
    // not be valid text); `programFolder` ends in '/'.
    CShowApp(std::vector<std::string> arguments, std::string programFolder);
    ~CShowApp() override;

    // True when a show runs and the program's event loop should start; otherwise the
    // program ends at once with ExitCode().
    bool Start();
    int ExitCode() const { return Exit; }
    // The first slide's read begun before the program's window system was up (see
    // StartFirstSlideRead): the show takes it if it is the read it wants.
    void UseEarlyRead(std::shared_ptr<PrefetchedRead> early) { EarlyRead = std::move(early); }
    // The skin's pictures, being read ahead (SetupSkin on a thread of its own): the show
    // waits for them where it would read them itself.
    void UseSkinAhead(std::future<bool> skin) { SkinAhead = std::move(skin); }
    // The first try for the single instance's lock, made ahead (InstanceGuard::TryLockAhead).
    void UseLockTry(InstanceGuard::LockTry first) { Guard.UseLockTry(std::move(first)); }
    // The program ends now: the sound stops without waiting for its device to close.
    void EndSound();

    const std::string& ProgramFolder() const { return Folder; }
    const std::string& SettingsPath() const { return Settings; }
    SlideList* Slides() const { return Album.get(); }
    CShowWnd* Window() const { return ShowWindow.get(); }

signals:
    // The show has ended: the program's event loop may return.
    void Finished();

private:
    // The album the command line names: folders and pictures, a list file, or the list.
    bool LoadAlbum(const StartRequest& request);
    // Order=1: the album by the date each photo was taken.
    void OrderAlbumByDate();

    std::vector<std::string> Arguments;
    std::string Folder, Settings;
    int Exit = 0;
    InstanceGuard Guard;
    // kill, Ctrl+C, a closed terminal: the show ends as with Escape.
    std::unique_ptr<EndSignals> Signals;
    QtMessageBoxHost MessageBoxes;
    std::shared_ptr<PrefetchedRead> EarlyRead;
    std::future<bool> SkinAhead;
    std::unique_ptr<SlideList> Album;
    std::unique_ptr<CShowWnd> ShowWindow;
    std::unique_ptr<LoadedSoundPlayer> SoundOut;
    // Remote control over MPRIS while the show runs.
    void StartRemoteControl();
    std::unique_ptr<WindowRemote> Remote;
    std::unique_ptr<MprisService> Mpris;
};

#include "show_app.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <atomic>
#include <thread>

#include "command_line.h"
#include "mpris_service.h"
#include "photo_metadata.h"
#include "picture_files.h"
#include "program_folder.h"
#include "sound_device.h"
#include "setup_skin.h"
#include "start_album.h"
#include "string_table.h"
#include "window_remote.h"

namespace {
std::string ToStd(const QString& text) { return text.toStdString(); }
}  // namespace

CShowApp::CShowApp(std::vector<std::string> arguments, std::string programFolder)
    : Arguments(std::move(arguments)), Folder(std::move(programFolder)) {}

CShowApp::~CShowApp() {
    // The sound goes first: its audio thread may still post to the window.
    SoundOut.reset();
    Mpris.reset();
    Remote.reset();
    ShowWindow.reset();
    Album.reset();
}

void CShowApp::EndSound() {
    if (SoundOut) SoundOut->LeaveForExit();
}

bool CShowApp::LoadAlbum(const StartRequest& request) {
    bool byDate = false;
    if (!LoadStartAlbum(*Album, request, ShowWindow->Core().Settings, byDate)) return false;
    if (byDate) OrderAlbumByDate();
    return true;
}

void CShowApp::OrderAlbumByDate() {
    // Every photo's date is read first (on threads, from the files' metadata only); when
    // that takes a while, a window says so and counts them.
    constexpr int kReadingDates = 2202;  // "Lettura delle date delle foto..."
    std::atomic<int> done{0};
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        OrderByDate(Album->Items, ReadTakenAt, &done);
        finished = true;
    });
    QProgressDialog progress(QString::fromStdString(LoadString(kReadingDates)), QString(), 0, Album->ItemCount());
    progress.setWindowTitle(QStringLiteral("Brisu"));
    progress.setMinimumDuration(400);
    progress.setCancelButton(nullptr);
    QEventLoop loop;
    QTimer poll;
    connect(&poll, &QTimer::timeout, &loop, [&] {
        progress.setValue(done.load());
        if (finished) loop.quit();
    });
    poll.start(30);
    if (!finished) loop.exec();
    worker.join();
    progress.reset();
}

bool CShowApp::Start() {
    Exit = 1;
    // Taken from the start; read by the event loop, so once the show window exists (a
    // signal that came earlier waits in the pipe until then).
    Signals = std::make_unique<EndSignals>();
    connect(Signals.get(), &EndSignals::Received, this, [this] {
        // Open dialogs (the settings sheet alone too) close as cancelled, then Escape.
        if (ShowWindow) ShowWindow->OnEndRequested();
    });
    // Another show ends before this one begins (or after 5 s, whichever comes first).
    Guard.TakeLock(5000);
    // Later starts are listened for from the first turn of an event loop: once the first
    // picture is on the screen, or as soon as anything before it waits (a message, the
    // dates of an album, a slow read). Until then a new start keeps asking.
    QTimer::singleShot(0, &Guard, [this] { Guard.Listen(); });
    // The dialogs' skin: DLG_P1.jpg ... DLG_P4.jpg from the program folder or its Resource/
    // (the skin's own rule, applied there once).
    if (SkinAhead.valid()) {
        SkinAhead.get();
    } else {
        SetupSkin(LoadString(501), Folder);
    }
    Settings = ToStd(SettingsFilePath(QString::fromStdString(Folder)));
    Album = std::make_unique<SlideList>(Folder, kProgramName, MessageBoxes);
    const bool made = Album->CreateShowWindow([this](SlideList& slides, const std::string&, const std::string&) -> ShowHost* {
        ShowWindow = std::make_unique<CShowWnd>(slides, Settings, Folder);
        return &ShowWindow->Core();
    });
    if (!made || !ShowWindow) return false;
    ShowWindow->Core().EarlyRead = std::move(EarlyRead);
    MessageBoxes.SetOwner(ShowWindow.get());
    connect(ShowWindow.get(), &CShowWnd::ShowEnded, this, &CShowApp::Finished, Qt::QueuedConnection);
    connect(&Guard, &InstanceGuard::EndRequested, ShowWindow.get(), &CShowWnd::OnEndRequested);
    // The end of a MIDI piece may be told on the audio thread: the show hears of it on its own.
    CShowWnd* window = ShowWindow.get();
    SoundOut = std::make_unique<LoadedSoundPlayer>([this, window](bool successful) {
        QMetaObject::invokeMethod(window, [this, window, successful] {
            window->OnMidiFinished(successful);
            // Whatever the show did about it (the next track, nothing), a device left with
            // nothing to play closes.
            if (SoundOut) SoundOut->ReleaseIfSilent();
        }, Qt::QueuedConnection);
    });
    SoundOut->SetChannelFinished([this, window] {
        QMetaObject::invokeMethod(window, [this] { if (SoundOut) SoundOut->ReleaseIfSilent(); }, Qt::QueuedConnection);
    });
    ShowWindow->SetSound(SoundOut.get());

    const StartRequest request = ReadCommandLine(Arguments);
    // The show, its bar, dialogs and messages on the screen chosen, the list's messages too.
    ShowWindow->SetScreenChoice(ScreenNumber(request, kMaxScreenNumber));
    MessageBoxes.SetScreen(ShowWindow->ShowScreen());
    connect(ShowWindow.get(), &CShowWnd::ScreenMoved, this, [this](QScreen* screen) { MessageBoxes.SetScreen(screen); });
    if (request.OpenSettingsOnly) {
        ShowWindow->RunSettingsOnly();
        Exit = 0;
        return false;
    }
    if (!LoadAlbum(request)) return false;
    if (!ShowWindow->StartShow()) return false;
    Exit = 0;
    // Ended already (Escape during the first picture's effect): no loop to run.
    if (ShowWindow->HasEnded()) return false;
    // The remote control is offered once the first picture is on the screen: its
    // registration on the bus (round trips to the bus daemon) does not hold the picture up.
    StartRemoteControl();
    return true;
}

void CShowApp::StartRemoteControl() {
    Remote = std::make_unique<WindowRemote>(*ShowWindow);
    Mpris = std::make_unique<MprisService>(*Remote);
    // The bus hears of a new slide or a pause as the show moves, between effect steps too.
    connect(ShowWindow.get(), &CShowWnd::Waiting, Mpris.get(), &MprisService::Refresh);
    connect(ShowWindow.get(), &CShowWnd::CoreReturned, Mpris.get(), &MprisService::Refresh);
    connect(ShowWindow.get(), &CShowWnd::ShowEnded, Mpris.get(), &MprisService::Stop);
    Mpris->Start();  // without a session bus the show runs without it
}

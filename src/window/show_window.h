// CShowWnd: the show on the screen. A borderless window over the whole screen that does
// what the show core asks of a platform (timer, input between effect steps, painting,
// messages, sound, caption measuring) and hands the window's events to the core. The core
// decides; the window draws the core's paint plans into a persistent frame, one to one in
// device pixels, and shows each plan before the next step runs.
#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "caption_font.h"
#include "input_pump.h"
#include "message_boxes.h"
#include "screen_saver_inhibitor.h"
#include "show_core.h"

class ControlBar;
class QScreen;
class QPainter;

class CShowWnd : public QWidget, public ShowPlatform {
    Q_OBJECT

public:
    // The window is made hidden; `sound` may be set later (silent until then).
    CShowWnd(SlideList& slides, const std::string& settingsPath, const std::string& programFolder);
    ~CShowWnd() override;

    ShowCore& Core() { return *ShowCore_; }
    void SetSound(SoundPlayer* sound) { Player = sound; }
    // The slide list's StartShow, run as the show's first event.
    bool StartShow();
    // The settings sheet alone (the "/c" start): no show on the screen.
    void RunSettingsOnly();

    // ShowWindow over the screen area `screen` (logical pixels) rather than the window's
    // own screen.
    void ShowOn(const QRect& screen);
    // The screen of the show: number N of the system's screens (1 the first), before the
    // show starts; 0 (the default) takes the settings' Screen. A screen that is not there
    // gives the one under the mouse pointer.
    void SetScreenChoice(int number) { ScreenChoice = number; }
    // The screen the show covers (chosen at the first need and kept).
    QScreen* ShowScreen();

    // The window's frame in device pixels: what the screen shows.
    const QImage& Frame() const { return FrameImage; }
    bool HasEnded() const { return Ended; }
    int HeldInputCount() const { return Pump.HeldCount(); }

    // ShowPlatform.
    bool StartTimer(int id, int intervalMs) override;
    void StopTimer(int id) override;
    void StartNoticeTimer(int durationMs) override;
    double NowMs() override;
    void WaitUntil(double ms) override;
    void RunFrames(bool on) override;
    // Pan and zoom frames are resampled straight into the window's frame (off: through the
    // composition, as an effect step is drawn; for comparison).
    bool DrawsMotionFrames() override { return MotionIntoFrame; }
    bool MotionIntoFrame = true;
    std::vector<PendingInput> TakePendingInput() override;
    bool ReadsInBackground() override { return true; }
    void ReadFinishedElsewhere() override;
    void Invalidate(const ZRect& rect) override;
    void Validate(const ZRect& rect) override;
    void UpdateWindow() override;
    void ShowWindow() override;
    void SetFocus() override;
    void Minimise() override;
    void Close() override;
    int ScreenHeight() override;
    MessageBoxHost& Messages() override { return MessageBoxes; }
    SoundPlayer& Sound() override;
    int TextWidth(const std::string& text) override { return Captions.TextWidth(text); }
    int LineHeight() override { return Captions.LineHeight(); }
    void ShowBar(const BarState& state) override;
    int BarHeight() override;
    void ShowHideBar(bool showBar) override;
    SheetResult RunSettingsSheet(const ShowSettings& settings, int startPage, bool ownedByShow) override;
    void RunAboutBox() override;
    SaveChoice RunSaveDialog(const std::string& folder) override;

    ControlBar* Bar() const { return ShowBar_; }

signals:
    // The show has ended (Escape, the exit command, a second start): the program may quit.
    void ShowEnded();
    // A step of the show is about to wait for its next frame (tests hook in here).
    void Waiting();
    // An outermost call into the show has returned: its state may have changed.
    void CoreReturned();
    // The show's screen has gone and the show moves to `screen` (none when none is left).
    void ScreenMoved(QScreen* screen);

public slots:
    void OnApplicationStateChanged(Qt::ApplicationState state);
    // Another start asks this show to end: an open dialog is closed as cancelled, then the
    // show gets an Escape key as if the user had pressed it.
    void OnEndRequested();
    // A command of remote control (RemoteCommand). While a transition runs it is taken
    // between effect steps, with the keys; otherwise it runs at once. Nothing reaches the
    // show while one of its dialogs is open, as with the bar, except RemoteStop, which
    // ends the show as a second start does (closing the dialog).
    void OnRemoteCommand(int command);
    void OnMidiFinished(bool successful);
    // A screen has gone: when it was the show's, the show moves to one that remains.
    void OnScreenRemoved(QScreen* screen);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Runs a call into the core; held input goes out once the outermost call has returned.
    template <typename Call>
    void InCore(Call&& call);
    void AfterOutermostCall();
    void OnAdvanceTimer();
    void OnFrameTimer();
    QRect DeviceToLogical(const QRect& device) const;
    bool CopyIntoBackingStore(QPainter& painter, const QRegion& region);
    void PrefillBackingStore();
    void ResizeFrame();
    static bool OnWayland();
    void HoldOffScreenSaver(bool hold);
    void PlaceOn(QScreen* screen);

    std::string ProgramFolder;
    std::unique_ptr<ShowCore> ShowCore_;
    ControlBar* ShowBar_ = nullptr;  // a child: deleted with the window
    QtMessageBoxHost MessageBoxes;
    SoundPlayer* Player = nullptr;
    InputPump Pump;
    CaptionFont Captions;
    ScreenSaverInhibitor ScreenSaver;
    int ScreenChoice = 0;
    QPointer<QScreen> Screen_;
    QSize LayoutSize;
    bool RelayoutPending = false;  // the screen went while the show was minimised  // logical: the screen and one pixel more each way, whatever the window's size
    QImage FrameImage;
    QRegion InvalidRegion;  // device pixels
    QTimer AdvanceTimer;
    QTimer FrameTimer;  // a photo's pan and zoom: one frame a display refresh
    int AdvanceTimerId = 0;
    bool TimerDue = false;  // expired while input was being taken between effect steps
    int TimerRun = 0;       // counts starts and stops of the advance timer
    QElapsedTimer Clock;
    // The wait under way in WaitUntil, which a finished read ends early when the show is
    // held for it.
    QPointer<QEventLoop> ActiveWait;
    QTimer NoticeTimer;  // how long a notice line stays
    int WheelTurn = 0;   // eighths of a degree of the wheel not yet a whole notch
    int CoreDepth = 0;
    bool Shown = false;
    bool FirstFrameDrawn = false;
    bool ForwardedActive = true;  // the application state last handed to the core
    bool Ended = false;
    bool WaylandFullScreen = false;  // shown full screen on Wayland (ShowOn)
};

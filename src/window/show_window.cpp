#include "show_window.h"

#include <QApplication>
#include <QBackingStore>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPaintEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <cmath>

#include "about_box.h"
#include "control_bar.h"
#include "frame_painter.h"
#include "save_dialog.h"
#include "settings_sheet.h"
#include "show_screens.h"

namespace {
class SilentSound : public SoundPlayer {
public:
    void PlayWav(const std::string&, bool) override {}
    void StopWav() override {}
    void PlayMidi(const std::string&) override {}
    void StopMidi() override {}
};

ZRect ToZRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
QRect ToQRect(const ZRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }
}  // namespace

CShowWnd::CShowWnd(SlideList& slides, const std::string& settingsPath, const std::string& programFolder)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), ProgramFolder(programFolder), Pump(this) {
    setWindowTitle(QStringLiteral("Brisu"));
    setObjectName(QStringLiteral("ShowWindow"));
    setCursor(Qt::ArrowCursor);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    MessageBoxes.SetOwner(this);
    Clock.start();
    AdvanceTimer.setSingleShot(true);
    AdvanceTimer.setTimerType(Qt::PreciseTimer);
    connect(&AdvanceTimer, &QTimer::timeout, this, &CShowWnd::OnAdvanceTimer);
    NoticeTimer.setSingleShot(true);
    connect(&NoticeTimer, &QTimer::timeout, this, [this] {
        if (Ended) return;
        // Not inside an effect loop's wait: a little later.
        if (Pump.IsWaiting()) {
            NoticeTimer.start(20);
            return;
        }
        InCore([&] { ShowCore_->OnNoticeTimer(); });
    });
    FrameTimer.setTimerType(Qt::PreciseTimer);
    connect(&FrameTimer, &QTimer::timeout, this, &CShowWnd::OnFrameTimer);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &CShowWnd::OnApplicationStateChanged);
    connect(qApp, &QGuiApplication::screenRemoved, this, &CShowWnd::OnScreenRemoved);
    // The release of a bar control whose press an effect step took, after the effect
    // loop has returned: the click runs its command as if the control had seen it all.
    Pump.SetLateClick([this](int command) {
        if (!Ended) InCore([&] { ShowCore_->OnCommand(command); });
    });
    ShowBar_ = new ControlBar(this);
    connect(ShowBar_, &ControlBar::Command, this, [this](int id) { InCore([&] { ShowCore_->OnCommand(id); }); });
    connect(ShowBar_, &ControlBar::PageFieldFocused, this, [this] { InCore([&] { ShowCore_->OnPageFieldFocus(); }); });
    ShowCore_ = std::make_unique<ShowCore>(slides, *this, settingsPath, programFolder);
    ShowCore_->LastSaveFolder = QDir::homePath().toStdString();
}

CShowWnd::~CShowWnd() {
    // No read tells this window of its end any more; one under way is not waited for.
    ShowCore_->EndReads();
    AdvanceTimer.stop();
    FrameTimer.stop();
    ScreenSaver.Release();
    // The bar goes before the core: nothing it reports while it is taken down reaches the show.
    disconnect(ShowBar_, nullptr, this, nullptr);
    delete ShowBar_;
    ShowBar_ = nullptr;
}

template <typename Call>
void CShowWnd::InCore(Call&& call) {
    ++CoreDepth;
    call();
    if (--CoreDepth == 0) AfterOutermostCall();
}

void CShowWnd::AfterOutermostCall() {
    Pump.ReleaseHeld();
    if (TimerDue) {
        TimerDue = false;
        // Void if the timer is stopped or started again before this runs.
        QTimer::singleShot(0, this, [this, run = TimerRun] {
            if (run == TimerRun) OnAdvanceTimer();
        });
    }
    emit CoreReturned();
}

void CShowWnd::OnAdvanceTimer() {
    // Between effect steps only input is taken: the timer waits for the outermost loop.
    if (Pump.IsWaiting()) {
        TimerDue = true;
        return;
    }
    const int id = AdvanceTimerId;
    if (!Ended) InCore([&] { ShowCore_->OnTimer(id); });
}

void CShowWnd::RunFrames(bool on) {
    if (!on || Ended) {
        FrameTimer.stop();
        return;
    }
    // A precise timer at the display's frame interval (there is no vertical sync to wait
    // for through QWidget); each frame's positions come from the clock, so a late or
    // missed tick shows no step in the speed.
    if (!FrameTimer.isActive()) FrameTimer.start(std::max(1, int(std::lround(FrameIntervalMs()))));
}

void CShowWnd::OnFrameTimer() {
    // Between effect steps only input is taken; the show's frames wait for the loop.
    if (Pump.IsWaiting() || Ended || CoreDepth > 0) return;
    InCore([&] { ShowCore_->OnFrame(); });
}

bool CShowWnd::StartShow() {
    bool started = false;
    InCore([&] { started = ShowCore_->Slides.StartShow(); });
    return started;
}

void CShowWnd::RunSettingsOnly() {
    InCore([&] { ShowCore_->OpenSettings(false); });
}

// Timer.

bool CShowWnd::StartTimer(int id, int intervalMs) {
    AdvanceTimerId = id;
    TimerDue = false;
    ++TimerRun;
    AdvanceTimer.start(std::max(intervalMs, 0));
    return true;
}

void CShowWnd::StartNoticeTimer(int durationMs) { NoticeTimer.start(std::max(durationMs, 0)); }

void CShowWnd::StopTimer(int id) {
    if (id != AdvanceTimerId) return;
    AdvanceTimer.stop();
    TimerDue = false;  // a stopped timer's expiry that waited is void too
    ++TimerRun;
}

// Clock and input.

double CShowWnd::NowMs() { return double(Clock.nsecsElapsed()) / 1e6; }

void CShowWnd::WaitUntil(double ms) {
    emit Waiting();
    Pump.BeginWait();
    const double left = ms - NowMs();
    if (left > 0.5) {
        // A precise single-shot timer paces the steps evenly (the window system's own
        // update timer is coarser); timers and socket notifiers run meanwhile.
        QEventLoop loop;
        QTimer::singleShot(int(std::lround(left)), Qt::PreciseTimer, &loop, &QEventLoop::quit);
        const QPointer<QEventLoop> outer = ActiveWait;
        ActiveWait = &loop;
        loop.exec();
        ActiveWait = outer;
    }
    // Whatever the window system has delivered by now is taken or held.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    Pump.EndWait();
}

std::vector<PendingInput> CShowWnd::TakePendingInput() { return Pump.Take(); }

void CShowWnd::ReadFinishedElsewhere() {
    // On the reader's thread: the core hears of it on its own.
    QMetaObject::invokeMethod(this, [this] {
        if (Ended) return;
        // A show held for the read goes on now rather than at the end of the frame it waits.
        if (ActiveWait && ShowCore_->WaitingForRead()) ActiveWait->quit();
        InCore([&] { ShowCore_->OnReadFinished(); });
    }, Qt::QueuedConnection);
}

// Painting.

void CShowWnd::Invalidate(const ZRect& rect) {
    if (!rect.IsEmpty()) InvalidRegion += ToQRect(rect);
}

void CShowWnd::Validate(const ZRect& rect) {
    if (!rect.IsEmpty()) InvalidRegion -= ToQRect(rect);
}

void CShowWnd::UpdateWindow() {
    if (!Shown || Ended) return;
    const QRegion region = InvalidRegion.intersected(FrameImage.rect());
    InvalidRegion = QRegion();
    if (region.isEmpty()) return;
    const PaintPlan plan = ShowCore_->Paint(ToZRect(region.boundingRect()));
    PaintSources sources;
    sources.Composition = ShowCore_->Composition.get();
    sources.Clip = ShowCore_->ClipPicture.get();
    sources.ClientRect = ShowCore_->ClientRect;
    sources.CaptionFont = &Captions.Font;
    if (!DrawPlanInto(FrameImage, region, plan, sources)) {
        // The motion frame could not be drawn straight: it goes through the composition.
        ShowCore_->SettleMotionFrame();
        PaintPlan still = plan;
        still.MotionSource = nullptr;
        DrawPlanInto(FrameImage, region, still, sources);
    }
    if (!FirstFrameDrawn) {
        FirstFrameDrawn = true;
        PrefillBackingStore();
    }
    // Shown now, before the next effect step is drawn.
    QRegion logical;
    for (const QRect& r : region) logical += DeviceToLogical(r);
    repaint(logical);
}

QRect CShowWnd::DeviceToLogical(const QRect& device) const {
    const qreal ratio = devicePixelRatioF();
    if (ratio == 1.0) return device;
    const int left = int(std::floor(device.left() / ratio)), top = int(std::floor(device.top() / ratio));
    const int right = int(std::ceil((device.left() + device.width()) / ratio));
    const int bottom = int(std::ceil((device.top() + device.height()) / ratio));
    return QRect(left, top, right - left, bottom - top);
}

// Painted into the window's own backing store, an image of its device pixels, the frame
// goes there straight, in bands across the cores (a painter on one device is for one
// thread only): the painter is opened on the store but not drawn with. Anywhere else
// (grab(), render(), a store of other pixels) the painter copies it.
bool CShowWnd::CopyIntoBackingStore(QPainter& painter, const QRegion& region) {
    QBackingStore* store = backingStore();
    QPaintDevice* target = painter.isActive() ? painter.paintEngine()->paintDevice() : nullptr;
    if (!isWindow() || !store || !target || target != store->paintDevice() || target->devType() != QInternal::Image)
        return false;
    // At a whole ratio each logical pixel is whole device pixels: the copy covers the
    // region exactly, and not a pixel of a child painted next to it. The painter maps
    // the window to the store at that scale, with no offset.
    const qreal ratio = devicePixelRatioF();
    const int whole = int(ratio);
    if (whole < 1 || ratio != qreal(whole) || painter.deviceTransform() != QTransform::fromScale(ratio, ratio))
        return false;
    QRegion device = region;
    if (whole > 1) {
        device = QRegion();
        for (const QRect& r : region) device += QRect(r.left() * whole, r.top() * whole, r.width() * whole, r.height() * whole);
    }
    return CopyFrameInto(*static_cast<QImage*>(target), FrameImage, device);
}

// The window's backing store is made and filled with the first frame while the window
// system is still mapping the window: the first paint then copies into memory already
// touched (some 8 MB of fresh pages at 1080p, the most of what that paint costs).
void CShowWnd::PrefillBackingStore() {
    // (On X11 only: elsewhere a store's buffer may be the compositor's until it is shown.)
    QBackingStore* store = backingStore();
    if (!store || !isWindow() || devicePixelRatioF() != 1.0 || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    if (store->size() != size()) store->resize(size());
    const QRect all(QPoint(), size());
    store->beginPaint(all);
    QPaintDevice* device = store->paintDevice();
    if (device && device->devType() == QInternal::Image) CopyFrameInto(*static_cast<QImage*>(device), FrameImage, all);
    store->endPaint();
}

void CShowWnd::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (CopyIntoBackingStore(painter, event->region())) return;
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const qreal ratio = devicePixelRatioF();
    for (const QRect& r : event->region()) {
        if (ratio == 1.0) {
            painter.drawImage(r.topLeft(), FrameImage, r);
            continue;
        }
        // The frame is in device pixels: each logical rectangle takes the whole device
        // pixels it touches, so that the copy stays one to one at any ratio.
        const int left = int(std::floor(r.left() * ratio)), top = int(std::floor(r.top() * ratio));
        const int right = int(std::ceil((r.left() + r.width()) * ratio));
        const int bottom = int(std::ceil((r.top() + r.height()) * ratio));
        const QRect device = QRect(left, top, right - left, bottom - top).intersected(FrameImage.rect());
        const QRectF target(device.left() / ratio, device.top() / ratio, device.width() / ratio, device.height() / ratio);
        painter.drawImage(target, FrameImage, device);
    }
}

void CShowWnd::ResizeFrame() {
    const qreal ratio = devicePixelRatioF();
    // Laid out as if one pixel past the screen each way even where the window stops at its
    // edge (a neighbouring screen) or, full screen on Wayland, is the output's size: that
    // column and row are drawn but not shown.
    // (Full screen on Wayland the window's size comes from the compositor, later: the
    // output's size is taken.)
    const QSize logical = !LayoutSize.isValid() ? size() : WaylandFullScreen ? LayoutSize - QSize(1, 1) : LayoutSize;
    const int past = WaylandFullScreen ? 1 : 0;
    const int width = int(std::ceil(logical.width() * ratio)) + past, height = int(std::ceil(logical.height() * ratio)) + past;
    if (FrameImage.size() != QSize(width, height)) FrameImage = MakeFrame(width, height);
}

// The window.

QScreen* CShowWnd::ShowScreen() {
    if (!Screen_) {
        Screen_ = ChooseShowScreen(ScreenChoice > 0 ? ScreenChoice : ShowCore_->Settings.Screen);
        MessageBoxes.SetScreen(Screen_);
    }
    return Screen_;
}

void CShowWnd::ShowWindow() {
    QScreen* screen = ShowScreen();
    if (!screen) screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    setScreen(screen);
    ShowOn(screen->geometry());
}

bool CShowWnd::OnWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

void CShowWnd::ShowOn(const QRect& g) {
    LayoutSize = QSize(g.width() + 1, g.height() + 1);
    if (OnWayland()) {
        // A Wayland client can neither place itself at (0, 0) nor grow past the output:
        // it asks for the full-screen state, which puts it over the compositor's panels.
        // The show is laid out as on X11 all the same, as if the window were one pixel
        // larger (ClientRect W + 2 x H + 2 for a W x H output): the frame's last column
        // and row fall outside the output, and every picture lands on the pixel it has
        // on X11.
        WaylandFullScreen = true;
        setGeometry(g);
        showFullScreen();
    } else {
        // One pixel past the screen each way, but not onto a neighbouring screen. Set
        // before showing: without a window manager a full-screen request keeps the
        // default size.
        setGeometry(ShowWindowRectAmongScreens(g));
        show();
    }
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        raise();
        activateWindow();
    }
    ResizeFrame();
    const bool first = !Shown;
    Shown = true;
    InvalidRegion = FrameImage.rect();  // a window just shown is wholly invalid
    if (first) {
        // Asked for once the first picture is on the screen: the session bus's connection
        // (made at the first need) does not hold the picture up.
        QTimer::singleShot(0, this, [this] {
            if (Shown && !Ended && !isMinimized()) HoldOffScreenSaver(true);
        });
    } else {
        HoldOffScreenSaver(true);
    }
    if (first) {
        const ZRect client{0, 0, FrameImage.width(), FrameImage.height()};
        const ControlBar::Layout bar = ShowBar_->LayoutBar({client.left, client.top, client.right + 1, client.bottom + 1});
        ShowCore_->OnFirstShow(client);
        ShowCore_->BarRect = bar.BarRect;
        ShowCore_->ShowBarButtonRect = bar.ShowBarButtonRect;
        ShowCore_->PageEditRect = bar.PageEditRect;
        ShowCore_->CountEditRect = bar.CountEditRect;
    }
}

void CShowWnd::SetFocus() {
    if (!Ended) setFocus(Qt::OtherFocusReason);
}

void CShowWnd::Minimise() {
    HoldOffScreenSaver(false);
    showMinimized();
}

void CShowWnd::Close() {
    if (Ended) return;
    Ended = true;
    AdvanceTimer.stop();
    NoticeTimer.stop();
    FrameTimer.stop();
    HoldOffScreenSaver(false);
    hide();
    // The window and the core outlive every event loop running inside them: whoever owns
    // them deletes them once the program's loop has returned.
    emit ShowEnded();
}

int CShowWnd::ScreenHeight() {
    // The show's screen, known before the window shows (the first picture is read first).
    QScreen* screen = ShowScreen();
    if (!screen) screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    return int(std::lround(screen->geometry().height() * screen->devicePixelRatio()));
}

SoundPlayer& CShowWnd::Sound() {
    static SilentSound silent;
    return Player ? *Player : silent;
}

void CShowWnd::ShowBar(const BarState& state) { ShowBar_->ShowState(state); }

int CShowWnd::BarHeight() { return ShowBar_->ClientHeight(); }

void CShowWnd::ShowHideBar(bool showBar) { ShowBar_->ShowHideBar(showBar); }

ShowPlatform::SheetResult CShowWnd::RunSettingsSheet(const ShowSettings& settings, int startPage, bool ownedByShow) {
    // From the command line there is no show: the sheet finds its own place on the screen.
    QWidget* owner = ownedByShow ? this : nullptr;
    return ::RunSettingsSheet(owner, settings, startPage, ownedByShow, ProgramFolder,
                              [this](const std::string& path, bool start, bool repeat) {
                                  ShowCore_->PlaySoundFile(path, start, repeat);
                              });
}

void CShowWnd::RunAboutBox() { ExecAboutBox(this); }

ShowPlatform::SaveChoice CShowWnd::RunSaveDialog(const std::string& folder) {
    return ExecSaveDialog(this, MessageBoxes, folder);
}

void CShowWnd::HoldOffScreenSaver(bool hold) {
    if (hold && !Ended) ScreenSaver.Inhibit(QStringLiteral("Presentazione in corso"));
    else ScreenSaver.Release();
}

// Events.

void CShowWnd::keyPressEvent(QKeyEvent* event) {
    const int key = ShowKeyOf(*event);
    InCore([&] { ShowCore_->OnKeyDown(key); });
    event->accept();
}

void CShowWnd::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) InCore([&] { ShowCore_->OnLeftButtonDown(); });
    else if (event->button() == Qt::RightButton) InCore([&] { ShowCore_->OnRightButtonDown(); });
    event->accept();
}

// The second press of a quick double click is a press like any other.
void CShowWnd::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void CShowWnd::wheelEvent(QWheelEvent* event) {
    for (int key : WheelKeysOf(*event, WheelTurn)) InCore([&] { ShowCore_->OnKeyDown(key); });
    event->accept();
}

void CShowWnd::mouseMoveEvent(QMouseEvent* event) {
    InCore([&] { ShowCore_->OnMouseMove(); });
    event->accept();
}

void CShowWnd::OnApplicationStateChanged(Qt::ApplicationState state) {
    if (Ended) return;
    const bool active = state == Qt::ApplicationActive;
    // Only changes count: the program starts out active, and the window system's first
    // word of it may come after the first picture is on the screen.
    if (active == ForwardedActive) return;
    ForwardedActive = active;
    // Coming back to a show that losing activation minimised: it covers the screen again.
    if (active && Shown && isMinimized()) {
        if (WaylandFullScreen) showFullScreen();
        else showNormal();
    }
    InCore([&] { ShowCore_->OnActivate(active); });
}

void CShowWnd::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange && Shown && !Ended) HoldOffScreenSaver(!isMinimized());
    // Back from the task bar on another screen than the one it left: laid out for it now.
    if (event->type() == QEvent::WindowStateChange && RelayoutPending && !isMinimized() && !Ended) {
        RelayoutPending = false;
        QTimer::singleShot(0, this, [this] {
            if (Screen_ && !Ended) PlaceOn(Screen_);
        });
    }
    QWidget::changeEvent(event);
}

void CShowWnd::closeEvent(QCloseEvent* event) {
    // Closed from outside (the window manager): the show ends as with Escape.
    event->ignore();
    if (!Ended) QCoreApplication::postEvent(this, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
}

void CShowWnd::OnEndRequested() {
    if (Ended) return;
    // Modal dialogs, topmost first, close as cancelled; their event loops return first.
    for (int i = 0; i < 16; ++i) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) break;
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
        else modal->close();
        if (QApplication::activeModalWidget() == modal) modal->hide();
    }
    QCoreApplication::postEvent(this, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
}

void CShowWnd::OnRemoteCommand(int command) {
    if (Ended) return;
    if (command == RemoteStop) {
        OnEndRequested();
        return;
    }
    if (ShowCore_->DialogOpen || QApplication::activeModalWidget()) return;
    if (Pump.IsWaiting()) {
        Pump.Inject(PendingInput{PendingInput::Remote, command});
        return;
    }
    InCore([&] { ShowCore_->OnRemoteCommand(command); });
}

void CShowWnd::OnScreenRemoved(QScreen* screen) {
    if (Ended || screen != Screen_.data()) return;
    QScreen* remaining = nullptr;
    for (QScreen* s : QGuiApplication::screens())
        if (s != screen && (!remaining || s == QGuiApplication::primaryScreen())) remaining = s;
    Screen_ = remaining;
    MessageBoxes.SetScreen(remaining);
    emit ScreenMoved(remaining);
    if (!remaining || !Shown) return;
    PlaceOn(remaining);
}

void CShowWnd::PlaceOn(QScreen* screen) {
    setScreen(screen);
    const QRect g = screen->geometry();
    LayoutSize = QSize(g.width() + 1, g.height() + 1);
    if (WaylandFullScreen) {
        setGeometry(g);
        if (!isMinimized()) showFullScreen();
    } else {
        setGeometry(ShowWindowRectAmongScreens(g));
    }
    if (isMinimized()) {
        RelayoutPending = true;  // laid out again when it comes back
        return;
    }
    RelayoutPending = false;
    ResizeFrame();
    InvalidRegion = FrameImage.rect();
    const ZRect client{0, 0, FrameImage.width(), FrameImage.height()};
    const ControlBar::Layout bar = ShowBar_->LayoutBar({client.left, client.top, client.right + 1, client.bottom + 1});
    ShowCore_->BarRect = bar.BarRect;
    ShowCore_->ShowBarButtonRect = bar.ShowBarButtonRect;
    ShowCore_->PageEditRect = bar.PageEditRect;
    ShowCore_->CountEditRect = bar.CountEditRect;
    InCore([&] { ShowCore_->OnScreenChanged(client); });
}

void CShowWnd::OnMidiFinished(bool successful) {
    InCore([&] { ShowCore_->OnMidiFinished(successful); });
}

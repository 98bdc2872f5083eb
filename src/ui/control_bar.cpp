/*
 * Connects the bar's controls to the show: the command buttons emit Command with their id, and
 * ShowState brings back what to display. The constructor wires the template's controls; the
 * show-bar and hide-bar buttons are made by the first LayoutBar, which therefore has to run before
 * ShowHideBar can swap bar and button. Qt places widgets in logical pixels, while LayoutBar takes
 * and returns device pixels, so positions are converted with the show window's ratio. The last
 * client rectangle and the last state are kept, so that a font change can repeat the layout and
 * ApplyEnabling can run at any time.
 */
#include "control_bar.h"

#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <cmath>

#include "bar_bitmaps.h"
#include "dialog_templates.h"
#include "face_button.h"

namespace {

constexpr char kCommand[] = "brisuCommand";
// CommandToggleBar is not listed because its two buttons do not come from the template;
// MakeToggleButton wires them.
constexpr int kCommands[] = {CommandQuit,     CommandHide, CommandSettings,  CommandSavePhotos,
                             CommandPrevious, CommandNext, CommandPlayPause, CommandAbout};

// Where the picture buttons go, in pixels: About from the bar's left edge, the three
// playback buttons from the right edge of "Salva foto...".
constexpr int kAboutX = 20;
constexpr int kPreviousOffset = 10, kPlayOffset = 45, kNextOffset = 80;

int ToDevice(double logical, qreal ratio) {
    return static_cast<int>(std::lround(logical * ratio));
}

ZRect DeviceRect(const QRect& r, qreal ratio) {
    // Both edges are rounded, not the width, so rectangles that touch still touch after scaling.
    // left + width is used because QRect::right() is one less.
    return ZRect{ToDevice(r.left(), ratio), ToDevice(r.top(), ratio), ToDevice(r.left() + r.width(), ratio),
                 ToDevice(r.top() + r.height(), ratio)};
}

ZRect Shrunk(ZRect r) {
    return ZRect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
}

}  // namespace

ControlBar::ControlBar(QWidget* showWindow)
    : ZDialogBar(ControlBarTemplate(), showWindow), ShowWindow(showWindow) {
    setObjectName(QStringLiteral("ControlBar"));
    // A click on the bar's ground, a label or a disabled button is no click on the show.
    setAttribute(Qt::WA_NoMousePropagation);
    setVisible(false);
    for (int id : kCommands) {
        auto* button = control<QAbstractButton>(id);
        button->setProperty(kCommand, id);
        // The keyboard stays with the show: Space after a click on "Esci" is no second "Esci".
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QAbstractButton::clicked, this, [this, id] {
            // The command may end the show and take the bar with it.
            const QPointer<ControlBar> alive(this);
            emit Command(id);
            if (alive) ApplyEnabling();
        });
    }
    PageField = control<QLineEdit>(IdBarPage);
    CountField = control<QLineEdit>(IdBarCount);
    for (QLineEdit* field : {PageField, CountField}) {
        field->setFocusPolicy(Qt::ClickFocus);
        field->setContextMenuPolicy(Qt::NoContextMenu);
        field->installEventFilter(this);
    }
    auto face = [](int id, qreal ratio) { return BarBitmap(id, ratio); };
    control<FaceButton>(CommandAbout)->SetFaces(face, BitmapAbout, BitmapAboutPressed, BitmapAbout, 0);
    control<FaceButton>(CommandPrevious)
        ->SetFaces(face, BitmapPrevious, BitmapPreviousPressed, BitmapPrevious, BitmapPreviousDisabled);
    control<FaceButton>(CommandNext)
        ->SetFaces(face, BitmapNext, BitmapNextPressed, BitmapNext, BitmapNextDisabled);
    // The show starts playing: the play/pause button shows the pause bars.
    SetPlayFaces(true);
}

ControlBar::~ControlBar() {
    // The button is the show window's child, so the bar's own destruction would leave it behind.
    // If the window deleted it first, the QPointer is null and this does nothing.
    delete ShowButton;
}

qreal ControlBar::Ratio() const {
    return ShowWindow->devicePixelRatioF();
}

int ControlBar::ClientHeight() const {
    return ToDevice(TemplateSize().height(), Ratio());
}

FaceButton* ControlBar::MakeToggleButton(QWidget* parent, int normal, int pressed) {
    auto* button = new FaceButton(parent);
    button->setObjectName(parent == this ? QStringLiteral("HideBarButton") : QStringLiteral("ShowBarButton"));
    button->setProperty(kCommand, int(CommandToggleBar));
    button->SetFaces([](int id, qreal ratio) { return BarBitmap(id, ratio); }, normal, pressed, 0, 0);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAttribute(Qt::WA_NoMousePropagation);
    connect(button, &QAbstractButton::clicked, this, [this] { emit Command(CommandToggleBar); });
    return button;
}

ControlBar::Layout ControlBar::LayoutBar(const ZRect& clientRect) {
    LastClient = clientRect;
    LaidOut = true;
    const qreal ratio = Ratio();
    const int barLogical = TemplateSize().height();
    const int b = ToDevice(barLogical, ratio);
    Layout out;
    out.ClientHeight = b;

    out.BarRect = clientRect;
    // With a client rectangle of 0, 0, 1025, 769, ratio 1 and a 40-pixel bar, the top is 769 - 0 -
    // 40 - 1 = 728 and the width 1024, so the bar ends at 768.
    out.BarRect.top = clientRect.bottom - clientRect.top - b - 1;
    const int widthLogical = static_cast<int>(std::lround((clientRect.right - 1 - clientRect.left) / ratio));
    const int topLogical = static_cast<int>(std::lround(out.BarRect.top / ratio));
    setGeometry(static_cast<int>(std::lround(clientRect.left / ratio)), topLogical, widthLogical, barLogical);

    // The show-bar button, centred on the bar's band at the window's left edge.
    if (!ShowButton) {
        // Shown by ShowHideBar when the bar is hidden.
        ShowButton = MakeToggleButton(ShowWindow, BitmapShowBar, BitmapShowBarPressed);
        ShowButton->setVisible(false);
    }
    const QSize toggle = BarBitmapSize(BitmapShowBar);
    const int h = ToDevice(toggle.height(), ratio);
    // The distance from the bar's bottom up to the button's top when it is centred: for h 20 and b
    // 40 it is 30, so with a client bottom of 769 yDevice is 769 - 30 - 1 = 738, ten pixels below
    // the bar's top.
    const int m = (h + b) / 2;
    const int yDevice = clientRect.bottom - m - 1;
    ShowButton->setGeometry(0, static_cast<int>(std::lround(yDevice / ratio)), toggle.width(),
                            toggle.height());
    out.ShowBarButtonRect = ZRect{0, yDevice, ToDevice(toggle.width(), ratio), yDevice + h};

    // The hide-bar button at the same height, inside the bar.
    if (!HideButton) HideButton = MakeToggleButton(this, BitmapHideBar, BitmapHideBarPressed);
    const int mLogical = (toggle.height() + barLogical) / 2;
    HideButton->setGeometry(0, barLogical - mLogical, toggle.width(), toggle.height());
    HideButton->show();

    PlacePictureButtons();

    // The fields' geometry is relative to the bar, so the bar's position, set above, is added
    // before scaling.
    const QPoint origin = geometry().topLeft();
    out.PageEditRect = Shrunk(DeviceRect(PageField->geometry().translated(origin), ratio));
    out.CountEditRect = Shrunk(DeviceRect(CountField->geometry().translated(origin), ratio));
    return out;
}

void ControlBar::PlacePictureButtons() {
    const int barLogical = TemplateSize().height();
    auto place = [barLogical](QWidget* w, int x) { w->move(x, (barLogical - w->height()) / 2); };
    for (int id : {CommandAbout, CommandPrevious, CommandPlayPause, CommandNext}) {
        auto* button = control<FaceButton>(id);
        // Sized before placing, since `place` centres by the widget's height.
        button->resize(BarBitmapSize(button->FaceId(FaceButton::Normal)));
    }
    place(controlById(CommandAbout), kAboutX);
    const QRect save = controlById(CommandSavePhotos)->geometry();
    // One past the button's right edge. The 30-pixel faces at offsets 10, 45 and 80 leave gaps of
    // 5 pixels.
    const int r = save.left() + save.width();
    place(controlById(CommandPrevious), r + kPreviousOffset);
    place(controlById(CommandPlayPause), r + kPlayOffset);
    place(controlById(CommandNext), r + kNextOffset);
}

// Before the first LayoutBar there is no client rectangle to dock to, so nothing happens.
void ControlBar::OnLayout() {
    // A new font moved the template's controls: dock and place the buttons again.
    if (LaidOut) LayoutBar(LastClient);
}

void ControlBar::ShowHideBar(bool showBar) {
    // Null until the first LayoutBar, and again once the show window has deleted it.
    if (ShowButton) ShowButton->setVisible(!showBar);
    setVisible(showBar);
    if (showBar) raise();
    ApplyEnabling();
}

// The faces show what a click is for: pause bars while playing, the play triangle otherwise.
void ControlBar::SetPlayFaces(bool playing) {
    auto face = [](int id, qreal ratio) { return BarBitmap(id, ratio); };
    auto* play = control<FaceButton>(CommandPlayPause);
    if (playing)
        play->SetFaces(face, BitmapPause, BitmapPausePressed, BitmapPause, BitmapPauseDisabled);
    else
        play->SetFaces(face, BitmapPlay, BitmapPlayPressed, BitmapPlay, BitmapPlayDisabled);
}

void ControlBar::ShowState(const ShowPlatform::BarState& state) {
    Last = state;
    if (state.RefreshCount) CountField->setText(QString::number(state.PageCount));
    PageField->setText(QString::number(state.Page));
    if (state.RefreshPlayButton) {
        // Enabled for the immediate repaint below, which does not wait for the event loop;
        // ApplyEnabling then sets the state the show asked for.
        controlById(CommandPlayPause)->setEnabled(true);
        SetPlayFaces(state.Playing);
        if (isVisible()) repaint();
    }
    ApplyEnabling();
}

void ControlBar::ApplyEnabling() {
    controlById(CommandPlayPause)->setEnabled(Last.PlayEnabled);
    controlById(CommandPrevious)->setEnabled(Last.PrevEnabled);
    controlById(CommandNext)->setEnabled(Last.NextEnabled);
}

void ControlBar::showEvent(QShowEvent* event) {
    ZDialogBar::showEvent(event);
    ApplyEnabling();
}

bool ControlBar::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == PageField || watched == CountField) && event->type() == QEvent::FocusIn) {
        // Focus is handed back before the signal goes out, and returning true keeps the field from
        // handling the event.
        ShowWindow->setFocus();
        emit PageFieldFocused();
        return true;
    }
    return ZDialogBar::eventFilter(watched, event);
}

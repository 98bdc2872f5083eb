/*
 * Lays the skin over a copy of the application's style. When a widget is polished, its background
 * attributes are set so that Qt asks the style to paint it, and dynamic properties record what was
 * changed so that unpolish can undo it. The draw methods paint the skinned cases themselves and
 * return; what they do not handle falls through to QProxyStyle. The rectangle and metric methods
 * must agree with that drawing, since Qt uses them for layout and for pointer hits.
 */
#include "skin_style.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>

#include "paint_face.h"
#include "skin_colours.h"
#include "skin_draw.h"
#include "zhook_dlg.h"

namespace {
// Name of the dynamic property that marks a skinned window; a widget without it reads as false.
constexpr const char* kSkinnedWindow = "brisuSkinnedWindow";
// Set on widgets whose styled background this style switched on, to undo it.
constexpr const char* kOwnBackground = "brisuSkinBackground";
// Set on text viewports whose own filling this style switched off.
constexpr const char* kOwnFill = "brisuSkinFill";

// A label paints its own background when its text is left or right aligned, or when it
// shows a picture; a centred label lets its parent show through.
bool LabelErases(const QLabel* label) {
    if (!label->pixmap().isNull() || !label->picture().isNull()) return true;
    // Only the centring bit counts, so a justified label erases its background too.
    return !(label->alignment() & Qt::AlignHCenter);
}

bool IsReadOnlyText(const QWidget* widget) {
    // The two edit classes are not derived from one another, so each needs its own cast.
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) return plain->isReadOnly();
    if (const auto* rich = qobject_cast<const QTextEdit*>(widget)) return rich->isReadOnly();
    return false;
}

// The viewport of a read-only multi-line edit, where its text is drawn.
bool IsReadOnlyTextViewport(const QWidget* widget) {
    const auto* area = qobject_cast<const QAbstractScrollArea*>(widget ? widget->parentWidget() : nullptr);
    // Scroll bars and other children can also have a scroll area above them; the comparison with
    // viewport() lets only the text's own surface through.
    return area && area->viewport() == widget && IsReadOnlyText(area);
}

// Asked at each painting, so a label that changes its alignment or gets a picture later is judged
// by its present state. A null widget gives false, which lets drawPrimitive use the widget once
// this is true.
bool ErasesWithBackground(const QWidget* widget) {
    if (IsSkinnedWindow(widget) || IsReadOnlyTextViewport(widget)) return true;
    if (qobject_cast<const QTabWidget*>(widget) || qobject_cast<const QSlider*>(widget) ||
        qobject_cast<const QToolBar*>(widget))
        return true;
    if (const auto* label = qobject_cast<const QLabel*>(widget)) return LabelErases(label);
    return false;
}

// Asked at polish time, and wider than ErasesWithBackground: it takes in every label, because a
// centred one may later become one that erases. Keep the other kinds the same in both lists, or a
// widget is either never asked to paint its background or asked without getting the picture.
bool WantsStyledBackground(const QWidget* widget) {
    return IsSkinnedWindow(widget) || IsReadOnlyTextViewport(widget) ||
           qobject_cast<const QTabWidget*>(widget) || qobject_cast<const QSlider*>(widget) ||
           qobject_cast<const QToolBar*>(widget) || qobject_cast<const QLabel*>(widget);
}

bool IsReadOnlyEdit(const QWidget* widget) {
    const auto* edit = qobject_cast<const QLineEdit*>(widget);
    return edit && edit->isReadOnly();
}

// The skin draws only square tabs above the panel; tab bars on the other sides stay with the base
// style.
bool IsTopTabs(QTabBar::Shape shape) {
    return shape == QTabBar::RoundedNorth || shape == QTabBar::TriangularNorth;
}

// The disabled group is left alone, so disabled text keeps the look of the base style.
void SetDialogText(QPalette& palette, QPalette::ColorRole role) {
    palette.setColor(QPalette::Active, role, skin::kDialogText);
    palette.setColor(QPalette::Inactive, role, skin::kDialogText);
}

// The sheet's panel: its frame over the whole tab control with the top line along the
// selected tab's last row, open under that tab.
void DrawTabWidgetPanel(QPainter& painter, const QTabWidget& tabs) {
    const QTabBar* bar = tabs.tabBar();
    if (!bar || bar->count() == 0) return;  // a tab control without items paints nothing
    // Without a current tab the gap goes under the first one.
    const int s = bar->currentIndex() < 0 ? 0 : bar->currentIndex();
    // tabRect is in the tab bar's coordinates; the shift brings it into those of the tab control,
    // where the panel is drawn.
    QRect item = bar->tabRect(s).translated(bar->geometry().topLeft());
    // The same narrowing as for the last tab in drawControl, so that the gap ends at the tab's
    // drawn edge. With two 60-pixel tabs in a bar 120 wide at 0, the second covers 60 to 119 and
    // is cut to 118, giving gapStart 60 and gapEnd 119.
    if (s == bar->count() - 1 && item.right() + 1 >= bar->geometry().right() + 1)
        item.setRight(item.right() - 1);
    const QRect client = tabs.rect();
    skin::DrawTabPanel(painter, client.left(), client.top(), client.right(), client.bottom(),
                       item.left() - client.left(), item.right() + 1 - client.left(),
                       item.bottom() - client.top(), true);
}

// Becomes null by itself when the application deletes the style, so the next TheSkinStyle call
// makes a new one instead of returning a dangling pointer.
QPointer<SkinStyle> theStyle;
}  // namespace

bool IsSkinnedWindow(const QWidget* widget) {
    return widget && widget->property(kSkinnedWindow).toBool();
}
// Mark the window before it is polished: polish reads the mark to switch on the styled background.
// The widget must not be null here, unlike in IsSkinnedWindow.
void MarkSkinnedWindow(QWidget* widget) {
    widget->setProperty(kSkinnedWindow, true);
}

SkinStyle* TheSkinStyle() {
    if (!theStyle) {
        theStyle = new SkinStyle;
        // The application object becomes the owner and deletes the style with itself.
        if (qApp) theStyle->setParent(qApp);
    }
    return theStyle;
}

// Over a fresh copy of the application's style, so the application may change or delete
// its own without touching ours.
SkinStyle::SkinStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

void SkinStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    // This attribute makes Qt call drawPrimitive with PE_Widget for the background. It is recorded
    // only when it was off before, so that unpolish does not take away a setting made by others.
    // The widget's kind and read-only state are read at this moment; a later change reaches these
    // settings only through another polish.
    if (WantsStyledBackground(widget) && !widget->testAttribute(Qt::WA_StyledBackground)) {
        widget->setAttribute(Qt::WA_StyledBackground);
        widget->setProperty(kOwnBackground, true);
    }
    // Without a fill of their own these buttons let the parent's background show behind them.
    if (qobject_cast<QCheckBox*>(widget) || qobject_cast<QRadioButton*>(widget))
        widget->setAutoFillBackground(false);
    // The viewport's own fill gives way to the background picture, and the property remembers to
    // switch it on again.
    if (IsReadOnlyTextViewport(widget) && widget->autoFillBackground()) {
        widget->setAutoFillBackground(false);
        widget->setProperty(kOwnFill, true);
    }
    if (IsReadOnlyEdit(widget) || IsReadOnlyText(widget)) {
        QPalette palette = widget->palette();
        SetDialogText(palette, QPalette::Text);
        widget->setPalette(palette);
    }
}

void SkinStyle::unpolish(QWidget* widget) {
    // An invalid QVariant removes the property, so a later polish starts afresh and records its
    // changes anew.
    if (widget->property(kOwnBackground).toBool()) {
        widget->setAttribute(Qt::WA_StyledBackground, false);
        widget->setProperty(kOwnBackground, QVariant());
    }
    if (widget->property(kOwnFill).toBool()) {
        widget->setAutoFillBackground(true);
        widget->setProperty(kOwnFill, QVariant());
    }
    QProxyStyle::unpolish(widget);
}

void SkinStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const {
    // A case that returns has painted the whole element; one that breaks leaves it to the base
    // style at the end.
    switch (element) {
        case PE_Widget:
            if (ErasesWithBackground(widget)) {
                PaintFace(painter, widget, widget->rect(), BackgroundPicture(), skin::kBackgroundFill);
                return;
            }
            break;
        case PE_PanelLineEdit:
            if (IsReadOnlyEdit(widget)) {
                const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
                const int line = frame ? frame->lineWidth : 0;
                // The face stays inside the frame: with a line width of 1, a 100 by 20 edit gets a
                // face of 98 by 18. The base style then draws the frame around it; with width 0
                // there is none to draw.
                PaintFace(painter, widget, option->rect.adjusted(line, line, -line, -line),
                          BackgroundPicture(), skin::kBackgroundFill);
                if (line > 0) QProxyStyle::drawPrimitive(PE_FrameLineEdit, option, painter, widget);
                return;
            }
            break;
        case PE_FrameTabWidget:
            if (const auto* tabs = qobject_cast<const QTabWidget*>(widget);
                tabs && IsTopTabs(tabs->tabBar()->shape())) {
                DrawTabWidgetPanel(*painter, *tabs);
                return;
            }
            break;
        case PE_FrameTabBarBase:
            // Inside a tab control the panel's top line already takes the place of this base line;
            // a tab bar standing alone still gets it from the base style.
            if (qobject_cast<const QTabWidget*>(widget ? widget->parentWidget() : nullptr)) return;
            break;
        case PE_PanelToolBar:
            if (qobject_cast<const QToolBar*>(widget))
                return;  // the background picture is the toolbar's face
            break;
        default:
            break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void SkinStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const {
    switch (element) {
        case CE_PushButton:
            // A flat button is the picture button of its owner: the platform draws it.
            if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
                button && qobject_cast<const QPushButton*>(widget) &&
                !(button->features & QStyleOptionButton::Flat)) {
                skin::PushButtonState state;
                state.pressed = button->state & State_Sunken;
                state.focused = button->state & State_HasFocus;
                state.enabled = button->state & State_Enabled;
                skin::DrawPushButton(*painter, widget, button->rect, button->text, widget->font(), state,
                                     button->icon, button->iconSize);
                return;
            }
            break;
        case CE_TabBarTab:
            if (const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option);
                tab && qobject_cast<const QTabBar*>(widget) && IsTopTabs(tab->shape)) {
                // True for a first or middle tab, which has a neighbour on its right.
                const bool followed =
                    tab->position != QStyleOptionTab::End && tab->position != QStyleOptionTab::OnlyOneTab;
                // The last tab's edge column would fall just outside a tab bar sized to its tabs.
                QRect item = tab->rect;
                // Two 60-pixel tabs in a bar 120 wide: the last ends at 119, so its black edge
                // would fall in column 120, outside the widget. Narrowed to 118, it has the edge
                // in column 119. DrawTabWidgetPanel makes the same cut.
                if (!followed && item.right() + 1 >= widget->width()) item.setRight(item.right() - 1);
                skin::DrawTabItem(*painter, widget, item, tab->text, widget->font(),
                                  tab->state & State_Selected, followed);
                return;
            }
            break;
        case CE_CheckBoxLabel:
        case CE_RadioButtonLabel:
            if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
                // The option is const, so the text colour is changed in a copy and the base style
                // draws the label from that.
                QStyleOptionButton copy(*button);
                SetDialogText(copy.palette, QPalette::WindowText);
                QProxyStyle::drawControl(element, &copy, painter, widget);
                return;
            }
            break;
        default:
            break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void SkinStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                   QPainter* painter, const QWidget* widget) const {
    if (control == CC_GroupBox) {
        const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
        // A group box with a check box goes to the base style, as the skin's frame has only a
        // title. subControlRect makes the same test, and the two must stay alike or the title is
        // drawn in one place and measured in another.
        if (box && !(box->subControls & SC_GroupBoxCheckBox)) {
            skin::DrawGroupBox(*painter, box->rect, box->text, widget ? widget->font() : painter->font());
            return;
        }
    } else if (control == CC_Slider) {
        if (const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
            // Slider rectangles come from the base style here and, through the fall-through in
            // subControlRect, for pointer hits as well, so the thumb is grabbed where it is drawn.
            const QRect channel = QProxyStyle::subControlRect(CC_Slider, slider, SC_SliderGroove, widget);
            const QRect thumb = QProxyStyle::subControlRect(CC_Slider, slider, SC_SliderHandle, widget);
            skin::DrawTrackbar(*painter, channel, thumb);
            return;
        }
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

QRect SkinStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                                const QWidget* widget) const {
    if (control == CC_GroupBox) {
        const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
        if (box && !(box->subControls & SC_GroupBoxCheckBox)) {
            if (sub == SC_GroupBoxLabel)
                return skin::GroupBoxTextRect(box->rect, box->text,
                                              widget ? widget->font() : QApplication::font());
            // The frame is the whole box, not a part below the title, because DrawGroupBox gets
            // the full rectangle and leaves a gap for the title.
            if (sub == SC_GroupBoxFrame) return box->rect;
        }
    }
    return QProxyStyle::subControlRect(control, option, sub, widget);
}

QRect SkinStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const {
    // The whole button takes the pointer: pressing, leaving and coming back in are judged
    // against its client rectangle.
    if (element == SE_PushButtonBevel) return option->rect;
    return QProxyStyle::subElementRect(element, option, widget);
}

// The one-row overlap belongs with two other places: DrawTabItem stops above the item's last row,
// and DrawTabWidgetPanel puts the panel's line on that row. Change all three together.
int SkinStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    // The panel's top line runs along the tab bar's last row, which the tabs leave free.
    if (metric == PM_TabBarBaseOverlap) return 1;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

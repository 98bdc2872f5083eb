#include "apply_skin.h"

#include <QApplication>
#include <QFrame>
#include <QWidget>

#include "skin_colours.h"
#include "skin_style.h"

namespace {
// Whether the widget lies inside a skinned window without crossing into another window
// (a combo box's list, a message box).
bool InSkinnedWindow(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (IsSkinnedWindow(w)) return true;
        if (w->isWindow()) return false;
    }
    return false;
}

void Skin(QWidget* widget) {
    if (widget->style() != TheSkinStyle()) widget->setStyle(TheSkinStyle());
}

// Controls made after ApplySkin get the skin when they are polished, before first showing.
class SkinPolisher : public QObject {
  public:
    using QObject::QObject;
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Polish && object->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(object);
            if (InSkinnedWindow(widget)) Skin(widget);
        }
        return false;
    }
};

void InstallPolisher() {
    static bool installed = false;
    if (installed || !qApp) return;
    qApp->installEventFilter(new SkinPolisher(qApp));
    installed = true;
}

// The skinned window has no edges of its own and no minimise or maximise boxes.
void StripEdges(QWidget* window) {
    if (auto* frame = qobject_cast<QFrame*>(window)) frame->setFrameShape(QFrame::NoFrame);
    if (window->isWindow() && !window->isVisible() &&
        window->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint))
        window->setWindowFlags(window->windowFlags() &
                               ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
}
}  // namespace

void ApplySkin(QWidget* window) {
    if (!window) return;
    InstallPolisher();
    MarkSkinnedWindow(window);
    StripEdges(window);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Active, QPalette::WindowText, skin::kDialogText);
    palette.setColor(QPalette::Inactive, QPalette::WindowText, skin::kDialogText);
    window->setPalette(palette);
    Skin(window);
    for (QWidget* child : window->findChildren<QWidget*>())
        if (InSkinnedWindow(child)) Skin(child);
}

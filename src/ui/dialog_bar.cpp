#include "dialog_bar.h"

#include <QApplication>
#include <QEvent>

#include "apply_skin.h"

ZDialogBar::ZDialogBar(const DialogTemplate& t, QWidget* parent) : QWidget(parent) {
    // The bar paints its own ground in the dialogs' colours, whatever the window behind.
    QPalette own = QApplication::palette();
    own.setResolveMask(~QPalette::ResolveMask(0));
    setPalette(own);
    setAutoFillBackground(true);
    BuildTemplate(this, t);
    resize(TemplateSize());
    ApplySkin(this);
}

void ZDialogBar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange && Form.Template()) {
        LayoutTemplate(this);
        OnLayout();
    }
}

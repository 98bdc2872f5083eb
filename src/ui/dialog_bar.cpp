#include "dialog_bar.h"

#include <QEvent>

#include "apply_skin.h"

ZDialogBar::ZDialogBar(const DialogTemplate& t, QWidget* parent) : QWidget(parent) {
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

/*
 * Builds a fixed-size dialog from a template, in the order title, controls, size, button
 * connections, skin, and places the controls again when the font changes.
 */
#include "dialog_base.h"

#include <QAbstractButton>
#include <QEvent>

#include "apply_skin.h"

ZDialogBase::ZDialogBase(const DialogTemplate& t, QWidget* parent) : QDialog(parent) {
    setWindowTitle(TemplateText(t.Title, t.TitleId));
    BuildTemplate(this, t);
    setFixedSize(LayoutTemplate(this));
    if (auto* ok = control<QAbstractButton>(1))
        connect(ok, &QAbstractButton::clicked, this, &QDialog::accept);
    if (auto* cancel = control<QAbstractButton>(2))
        connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    ApplySkin(this);
}

void ZDialogBase::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // A font change can arrive before a template is built, when there is nothing to place.
    if (event->type() == QEvent::FontChange && Form.Template()) Relayout();
}

void ZDialogBase::Relayout() {
    setFixedSize(LayoutTemplate(this));
    OnLayout();
}

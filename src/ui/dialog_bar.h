// The base of the control bar: a strip built from a dialog template, with the control
// skin. The strip's height is the template's height; its width follows its dock.
#pragma once

#include <QWidget>

#include "template_host.h"

class ZDialogBar : public QWidget, public TemplateHost {
    Q_OBJECT
  public:
    ZDialogBar(const DialogTemplate& t, QWidget* parent);
    // The template's client size in pixels for the present font.
    QSize TemplateSize() const { return Units.Size(dialogTemplate().Width, dialogTemplate().Height); }

  protected:
    void changeEvent(QEvent* event) override;
    virtual void OnLayout() {}
};

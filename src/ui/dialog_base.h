// The base of the program's dialogs (the About box, the save dialog): a modal QDialog
// built from a dialog template, sized to it, with the control skin.
//
// Control 1 closes the dialog through accept(), control 2 through reject(); Escape
// rejects. A subclass that validates overrides accept() and calls ZDialogBase::accept()
// when the data are good. Its constructor runs after the controls exist and the skin
// has been applied, so it may fill and connect them.
#pragma once

#include <QDialog>

#include "template_host.h"

class ZDialogBase : public QDialog, public TemplateHost {
    Q_OBJECT
  public:
    ZDialogBase(const DialogTemplate& t, QWidget* parent);

  protected:
    void changeEvent(QEvent* event) override;
    // Called after each placement of the controls (a font change places them again).
    virtual void OnLayout() {}

  private:
    void Relayout();
};

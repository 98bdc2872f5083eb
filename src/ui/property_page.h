// The base of the settings sheet's pages: a page built from a dialog template, with the
// caption its tab shows, and the control skin.
//
// The sheet calls OnSetActive each time the page becomes the active one (Shown() tells
// whether it ever was), OnKillActive before another page or OK takes over (false keeps
// the page active), and, when the sheet closes with OK, OnOK on every page that has been
// shown; OnCancel on every page when it is cancelled.
#pragma once

#include <QWidget>

#include "template_host.h"

class ZPropertySheet;

class ZPropertyPage : public QWidget, public TemplateHost {
    Q_OBJECT
  public:
    // captionId 0: the template's title is the caption.
    explicit ZPropertyPage(const DialogTemplate& t, int captionId = 0, QWidget* parent = nullptr);

    QString Caption() const { return PageCaption; }
    ZPropertySheet* Sheet() const { return OwnerSheet; }
    bool Shown() const { return WasShown; }

    virtual void OnSetActive() {}
    virtual bool OnKillActive() { return true; }
    virtual void OnOK() {}
    virtual void OnCancel() {}

  protected:
    void changeEvent(QEvent* event) override;
    virtual void OnLayout() {}

  private:
    friend class ZPropertySheet;
    QString PageCaption;
    ZPropertySheet* OwnerSheet = nullptr;
    bool WasShown = false;
};

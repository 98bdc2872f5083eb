// The base of the settings sheet: a modal dialog with a page per tab, in the order they
// were added, and OK / "Annulla" at the bottom right, with the control skin.
//
// Pages are added in the subclass's constructor. The sheet opens at the start page;
// LastActivePage() is the page that was active when it closed (by OK, "Annulla" or
// Escape). OnInitDialog runs once, just before the sheet first shows (show() or exec()),
// after the pages and buttons are placed and the start page is active: a subclass may
// then widen the window (Widen) and place its own widgets, as children of the sheet, in
// the strip that appears to the right; they show with the sheet.
#pragma once

#include <QDialog>
#include <vector>

#include "dialog_template.h"

class QPushButton;
class QTabWidget;
class ZPropertyPage;

class ZPropertySheet : public QDialog {
    Q_OBJECT
  public:
    // captionId: the string-table id of the window title.
    ZPropertySheet(int captionId, QWidget* parent, int startPage);

    void AddPage(ZPropertyPage* page);
    int PageCount() const { return static_cast<int>(Pages.size()); }
    ZPropertyPage* Page(int index) const;
    int ActiveIndex() const;
    void SetActivePage(int index);
    int LastActivePage() const { return LastPage; }

    QTabWidget* Tabs() const { return TabBox; }
    QPushButton* OkButton() const { return Ok; }
    QPushButton* CancelButton() const { return Cancel; }
    // Pixels per dialog unit of the sheet's font.
    const DialogUnits& units() const { return Units; }
    // The sheet's client size as laid out, before any widening.
    QSize BaseSize() const { return LaidOutSize; }
    // Makes the window `extra` pixels wider; the pages and buttons keep their places.
    void Widen(int extra);

    void accept() override;
    void reject() override;
    void setVisible(bool visible) override;

  protected:
    virtual void OnInitDialog() {}
    void done(int result) override;

  private:
    void Relayout();
    void OnTabChanged(int index);

    std::vector<ZPropertyPage*> Pages;
    QTabWidget* TabBox = nullptr;
    QPushButton* Ok = nullptr;
    QPushButton* Cancel = nullptr;
    DialogUnits Units;
    QSize LaidOutSize;
    int StartPage = 0;
    int LastPage = 0;
    int Current = -1;
    bool Initialised = false;
    bool Reverting = false;
};

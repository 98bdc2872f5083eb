/*
 * Runs a tabbed settings dialog whose pages can refuse to be left. Pages are collected first,
 * without being activated; the first show fixes the layout, activates the start page and calls the
 * subclass's hook. After that each tab change goes through OnTabChanged, which asks the old page
 * before it tells the new one. Current is the page last activated, and it can differ from the tab
 * widget's index while a change is being decided.
 */
#include "property_sheet.h"

#include <QPushButton>
#include <QTabWidget>

#include "apply_skin.h"
#include "property_page.h"
#include "string_table.h"

namespace {
// Margins and buttons of a sheet, in dialog units, as the platform places them.
constexpr int kMargin = 4;
constexpr int kButtonWidth = 50, kButtonHeight = 14, kButtonGap = 4;
}  // namespace

ZPropertySheet::ZPropertySheet(int captionId, QWidget* parent, int startPage)
    : QDialog(parent), StartPage(startPage) {
    SubstituteDialogFonts();
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    setFont(font);
    setWindowTitle(QString::fromStdString(LoadString(captionId)));
    TabBox = new QTabWidget(this);
    Ok = new QPushButton(QStringLiteral("OK"), this);
    Ok->setObjectName(QStringLiteral("control1"));
    Ok->setDefault(true);
    Cancel = new QPushButton(QStringLiteral("Annulla"), this);
    Cancel->setObjectName(QStringLiteral("control2"));
    Cancel->setAutoDefault(false);
    connect(Ok, &QPushButton::clicked, this, &ZPropertySheet::accept);
    connect(Cancel, &QPushButton::clicked, this, &ZPropertySheet::reject);
    connect(TabBox, &QTabWidget::currentChanged, this, &ZPropertySheet::OnTabChanged);
    ApplySkin(this);
}

void ZPropertySheet::AddPage(ZPropertyPage* page) {
    page->OwnerSheet = this;
    Pages.push_back(page);
    // The first tab added becomes current at once; with signals blocked, no page is activated
    // before the sheet shows.
    const QSignalBlocker block(TabBox);
    TabBox->addTab(page, page->Caption());
}

ZPropertyPage* ZPropertySheet::Page(int index) const {
    return index >= 0 && index < PageCount() ? Pages[static_cast<size_t>(index)] : nullptr;
}

int ZPropertySheet::ActiveIndex() const {
    return TabBox->currentIndex();
}

void ZPropertySheet::SetActivePage(int index) {
    if (index >= 0 && index < PageCount()) TabBox->setCurrentIndex(index);
}

void ZPropertySheet::OnTabChanged(int index) {
    if (Reverting) return;
    if (ZPropertyPage* old = Page(Current); old && old != Page(index) && !old->OnKillActive()) {
        // The tab widget has already switched, so a refusal switches it back. That emits
        // currentChanged again, and the flag makes the nested call return at once.
        Reverting = true;
        TabBox->setCurrentIndex(Current);
        Reverting = false;
        return;
    }
    Current = index;
    if (ZPropertyPage* page = Page(index)) {
        page->OnSetActive();
        // Set after OnSetActive, so within its first call Shown() is still false and the page can
        // tell that it is the first.
        page->WasShown = true;
    }
}

// Runs once, at the first show, so pages added later do not resize the sheet. With BaseX 6 and
// tabs 400 pixels wide, the right edge is 406, Cancel starts at 331, Ok at 250, and the sheet is
// 412 wide.
void ZPropertySheet::Relayout() {
    Units = DialogUnits::OfFont(font());
    const int mx = Units.X(kMargin), my = Units.Y(kMargin);
    const QSize tabs = TabBox->sizeHint().expandedTo(TabBox->minimumSizeHint());
    TabBox->setGeometry(mx, my, tabs.width(), tabs.height());
    const int bw = Units.X(kButtonWidth), bh = Units.Y(kButtonHeight), gap = Units.X(kButtonGap);
    const int by = my + tabs.height() + my;
    const int right = mx + tabs.width();
    Cancel->setGeometry(right - bw, by, bw, bh);
    Ok->setGeometry(right - bw - gap - bw, by, bw, bh);
    LaidOutSize = QSize(right + mx, by + bh + my);
    setFixedSize(LaidOutSize);
}

// Adds to the present width, so repeated calls add up; BaseSize() does not change.
void ZPropertySheet::Widen(int extra) {
    setFixedSize(width() + extra, height());
}

void ZPropertySheet::setVisible(bool visible) {
    // Before the window first shows, so that what OnInitDialog makes shows with it.
    if (visible && !Initialised) {
        Initialised = true;
        Relayout();
        const int start = StartPage >= 0 && StartPage < PageCount() ? StartPage : 0;
        // Setting the index that is already current emits no signal, so the start page is then
        // activated by hand.
        if (TabBox->currentIndex() == start)
            OnTabChanged(start);
        else
            TabBox->setCurrentIndex(start);
        OnInitDialog();
    }
    QDialog::setVisible(visible);
}

void ZPropertySheet::accept() {
    // The active page may refuse, and then the sheet stays open and no page gets OnOK.
    if (ZPropertyPage* page = Page(ActiveIndex()); page && !page->OnKillActive()) return;
    for (ZPropertyPage* page : Pages)
        if (page->Shown()) page->OnOK();
    QDialog::accept();
}

void ZPropertySheet::reject() {
    for (ZPropertyPage* page : Pages)
        page->OnCancel();
    QDialog::reject();
}

// Accept and reject both end here, so the active page is recorded either way.
void ZPropertySheet::done(int result) {
    LastPage = ActiveIndex();
    QDialog::done(result);
}

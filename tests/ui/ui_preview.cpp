// Shows the bar, its bitmaps and the dialogs for a look by eye (not a test):
//   ui_preview bar [paused|playing|manual|hidden] | about | save | sheet
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QTimer>

#include "about_box.h"
#include "bar_bitmaps.h"
#include "control_bar.h"
#include "property_page.h"
#include "property_sheet.h"
#include "save_dialog.h"
#include "ui_test_support.h"

namespace {
// Answers No at once and opens no box, so a question raised by the save dialog never waits for a
// click.
class NoMessages : public MessageBoxHost {
  public:
    MessageAnswer ShowMessage(const std::string&, const std::string&, MessageButtons, MessageIcon) override {
        return MessageAnswer::No;
    }
};

// Every bitmap at 1x, and again enlarged four times, on a dark ground.
class BitmapSheet : public QWidget {
  public:
    using QWidget::QWidget;
    // Lays the bitmaps out in one row: each at its own size at y = 10 and its enlargement below at
    // y = 40, both starting at the same x.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(40, 40, 40));
        const int ids[] = {138, 142, 143, 144, 146, 147, 148, 152, 153,
                           149, 150, 151, 154, 155, 156, 157, 158, 159};
        int x = 10;
        for (int id : ids) {
            const QPixmap pm = BarBitmap(id, devicePixelRatioF());
            p.drawPixmap(x, 10, pm);
            // Taken at ratio 1.0 and stretched by the target rectangle. With no smoothing hint set
            // on the painter, each source pixel stays a hard-edged 4 x 4 block.
            const QPixmap big = BarBitmap(id, 1.0);
            p.drawPixmap(QRect(x, 40, big.width() * 4, big.height() * 4), big);
            // The step follows the enlarged width, the wider of the two: after a bitmap 20 wide, x
            // goes from 10 to 10 + 80 + 8 = 98.
            x += big.width() * 4 + 8;
        }
    }
};
const DialogTemplate& SamplePage() {
    using enum ControlKind;
    namespace S = ControlStyle;
    // Static, so the returned reference stays valid after the call and both pages of the sheet are
    // built from the same object.
    static const DialogTemplate t{106,
                                  180,
                                  110,
                                  "Visualizzazione",
                                  {
                                      {1055, GroupBox, "Dimensione", 7, 7, 80, 70},
                                      {1045, RadioButton, "Ridotta", 14, 20, 60, 10, S::GroupStart},
                                      {1046, RadioButton, "Media", 14, 33, 60, 10},
                                      {1047, RadioButton, "Ingrandita", 14, 46, 60, 10},
                                      {1048, RadioButton, "Originale", 14, 59, 60, 10},
                                      {1056, GroupBox, "Mostra testo", 93, 7, 80, 70},
                                      {1069, CheckBox, "Titolo", 100, 20, 60, 10},
                                      {1029, CheckBox, "Data", 100, 33, 60, 10},
                                      {1070, CheckBox, "Memo", 100, 46, 60, 10},
                                      {1068, ComboBox, "", 7, 84, 100, 60},
                                      {1014, ColourSwatch, "", 115, 84, 20, 12},
                                      {1090, Slider, "", 140, 82, 35, 16, S::TickMarks},
                                  }};
    return t;
}

class SampleSheet : public ZPropertySheet {
  public:
    SampleSheet() : ZPropertySheet(102, nullptr, 0) {
        AddPage(new ZPropertyPage(SamplePage()));
        AddPage(new ZPropertyPage(SamplePage(), 0));
    }
    // Adds a third to the width and puts the label into the new strip. For a base of 300 x 200 the
    // sheet widens by 100, and the label sits at x = 300, y = 45, sized 87 x 83, ending at 387 of
    // 400.
    void OnInitDialog() override {
        // Read before widening, because the label's left edge is the old right edge.
        const QSize base = BaseSize();
        Widen(base.width() / 3);
        auto* preview = new QLabel(QStringLiteral("anteprima"), this);
        preview->setFrameStyle(QFrame::Box);
        preview->setGeometry(base.width(), 9 * base.height() / 40, 7 * base.width() / 24,
                             5 * base.height() / 12);
    }
};

}  // namespace

// The first argument picks what to show; a missing or unknown one falls through to the bar. The
// second matters only for the bar and defaults to paused.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    UseDialogFonts();
    const QString mode = argc > 1 ? QString::fromLatin1(argv[1]) : QStringLiteral("bar");
    const QString play = argc > 2 ? QString::fromLatin1(argv[2]) : QStringLiteral("paused");
    // Declared outside the branch that uses it, so it outlives the dialog holding it.
    NoMessages messages;
    if (mode == QLatin1String("about")) {
        AboutBox box(nullptr);
        box.show();
        return app.exec();
    }
    if (mode == QLatin1String("save")) {
        SaveDialog dialog(nullptr, messages, QDir::homePath(), QDir::homePath());
        dialog.show();
        return app.exec();
    }
    if (mode == QLatin1String("sheet")) {
        SampleSheet sheet;
        sheet.show();
        return app.exec();
    }
    QWidget window;
    window.setGeometry(0, 0, 1280, 300);
    auto palette = window.palette();
    palette.setColor(QPalette::Window, Qt::black);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    // Sheet and bar are children of the window, which deletes them; the window itself is destroyed
    // before the application object declared above it.
    auto* sheet = new BitmapSheet(&window);
    sheet->setGeometry(0, 0, 1280, 140);
    auto* bar = new ControlBar(&window);
    window.show();
    // Converts to device pixels: at a ratio of 1.5, 1280 x 300 becomes 1920 x 450, and the bar is
    // laid out with 1921 and 451 as its last two values.
    const QSize s = window.size() * window.devicePixelRatioF();
    bar->LayoutBar({0, 0, s.width() + 1, s.height() + 1});
    ShowPlatform::BarState state;
    state.Page = 3;
    state.PageCount = 12;
    state.RefreshCount = state.RefreshPlayButton = true;
    state.Playing = play == QLatin1String("playing");
    // Only "manual" turns play off; previous and next stay on there, since they depend on playing
    // alone.
    state.PlayEnabled = play != QLatin1String("manual");
    state.PrevEnabled = state.NextEnabled = !state.Playing;
    bar->ShowState(state);
    bar->ShowHideBar(play != QLatin1String("hidden"));
    // A second copy of the show-bar button to look at while the bar is shown.
    auto* spare = new QLabel(&window);
    spare->setPixmap(BarBitmap(BitmapShowBar, window.devicePixelRatioF()));
    spare->move(10, 200);
    return app.exec();
}

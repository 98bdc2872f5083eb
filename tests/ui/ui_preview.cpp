// Shows the bar, its bitmaps and the dialogs for a look by eye (not a test):
//   ui_preview bar|about|save [paused|playing|manual]
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QTimer>

#include "about_box.h"
#include "bar_bitmaps.h"
#include "control_bar.h"
#include "save_dialog.h"
#include "ui_test_support.h"

namespace {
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
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(40, 40, 40));
        const int ids[] = {138, 142, 143, 144, 146, 147, 148, 152, 153, 149, 150, 151, 154, 155, 156, 157, 158, 159};
        int x = 10;
        for (int id : ids) {
            const QPixmap pm = BarBitmap(id, devicePixelRatioF());
            p.drawPixmap(x, 10, pm);
            const QPixmap big = BarBitmap(id, 1.0);
            p.drawPixmap(QRect(x, 40, big.width() * 4, big.height() * 4), big);
            x += big.width() * 4 + 8;
        }
    }
};
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    UseDialogFonts();
    const QString mode = argc > 1 ? QString::fromLatin1(argv[1]) : QStringLiteral("bar");
    const QString play = argc > 2 ? QString::fromLatin1(argv[2]) : QStringLiteral("paused");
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
    QWidget window;
    window.setGeometry(0, 0, 1280, 300);
    auto palette = window.palette();
    palette.setColor(QPalette::Window, Qt::black);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    auto* sheet = new BitmapSheet(&window);
    sheet->setGeometry(0, 0, 1280, 140);
    auto* bar = new ControlBar(&window);
    window.show();
    const QSize s = window.size() * window.devicePixelRatioF();
    bar->LayoutBar({0, 0, s.width() + 1, s.height() + 1});
    ShowPlatform::BarState state;
    state.Page = 3;
    state.PageCount = 12;
    state.RefreshCount = state.RefreshPlayButton = true;
    state.Playing = play == QLatin1String("playing");
    state.PlayEnabled = play != QLatin1String("manual");
    state.PrevEnabled = state.NextEnabled = !state.Playing;
    bar->ShowState(state);
    bar->ShowHideBar(true);
    // A second copy of the show-bar button to look at while the bar is shown.
    auto* spare = new QLabel(&window);
    spare->setPixmap(BarBitmap(BitmapShowBar, window.devicePixelRatioF()));
    spare->move(10, 200);
    return app.exec();
}

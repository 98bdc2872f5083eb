/*
 * Picks the show's screen and computes the window rectangle on it. ShowWindowRect is plain
 * geometry on the rectangles given; ShowWindowRectAmongScreens feeds it the current screens.
 */
#include "show_screens.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

QScreen* ScreenByNumber(int number) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    return number >= 1 && number <= screens.size() ? screens[number - 1] : nullptr;
}

QScreen* ChooseShowScreen(int number) {
    if (QScreen* chosen = ScreenByNumber(number)) return chosen;
    if (QScreen* under = QGuiApplication::screenAt(QCursor::pos())) return under;
    return QGuiApplication::primaryScreen();
}

QRect ShowWindowRect(const QRect& screen, const QList<QRect>& others) {
    // The pixels just outside the right and bottom edges: for 1920 x 1080 at (0, 0), column 1920
    // and row 1080. An equal screen at (1920, 0) meets only the column, giving 1920 x 1081.
    const QRect rightColumn(screen.x() + screen.width(), screen.y(), 1, screen.height());
    const QRect bottomRow(screen.x(), screen.y() + screen.height(), screen.width(), 1);
    bool right = true, bottom = true;
    for (const QRect& other : others) {
        // Skips the screen itself, which the caller's list may include, and a mirror of equal
        // geometry.
        if (other == screen) continue;
        if (other.intersects(rightColumn)) right = false;
        if (other.intersects(bottomRow)) bottom = false;
    }
    return QRect(screen.x(), screen.y(), screen.width() + (right ? 1 : 0), screen.height() + (bottom ? 1 : 0));
}

QRect ShowWindowRectAmongScreens(const QRect& screen) {
    QList<QRect> others;
    for (QScreen* s : QGuiApplication::screens()) others << s->geometry();
    return ShowWindowRect(screen, others);
}

/*
 * Draws a button from pictures supplied by a callback, chosen by the button's state at each paint.
 * Pictures are fetched on first use and cached by id and pixel ratio.
 */
#include "face_button.h"

#include <QPainter>
#include <QStyleOptionButton>

FaceButton::FaceButton(QWidget* parent) : QAbstractButton(parent) {}

void FaceButton::SetFaces(FaceSource source, int normal, int pressed, int focused, int disabled) {
    Source = std::move(source);
    Ids[Normal] = normal;
    Ids[Pressed] = pressed;
    Ids[Focused] = focused;
    Ids[Disabled] = disabled;
    // The same ids may mean other pictures in the new source.
    Cache.clear();
    if (normal != 0) resize(sizeHint());
    update();
}

FaceButton::Face FaceButton::CurrentFace() const {
    // Disabled outranks pressed, and pressed outranks focused; a state without a picture shows the
    // normal one.
    if (!isEnabled()) return Ids[Disabled] ? Disabled : Normal;
    if (isDown()) return Ids[Pressed] ? Pressed : Normal;
    if (hasFocus() && Ids[Focused]) return Focused;
    return Normal;
}

QPixmap FaceButton::FacePixmap(int id) const {
    if (!Source || id == 0) return {};
    const qreal ratio = devicePixelRatioF();
    auto key = std::make_pair(id, ratio);
    auto it = Cache.find(key);
    // An empty result is cached too, so a source that fails is not asked again until SetFaces.
    if (it == Cache.end()) it = Cache.emplace(key, Source(id, ratio)).first;
    return it->second;
}

QSize FaceButton::sizeHint() const {
    const QPixmap normal = FacePixmap(Ids[Normal]);
    if (!normal.isNull()) return normal.deviceIndependentSize().toSize();
    return QSize(60, 24);
}

void FaceButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPixmap face = FacePixmap(Ids[CurrentFace()]);
    if (!face.isNull()) {
        p.drawPixmap(0, 0, face);
        return;
    }
    QStyleOptionButton option;
    option.initFrom(this);
    option.text = text();
    if (isDown())
        option.state |= QStyle::State_Sunken;
    else
        option.state |= QStyle::State_Raised;
    style()->drawControl(QStyle::CE_PushButton, &option, &p, this);
}

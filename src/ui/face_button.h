// An owner-drawn button that shows one of four pictures: normal, pressed, focused and
// disabled. A missing face falls back to the normal one; with no faces at all the
// button is drawn as a push button with its text.
#pragma once

#include <QAbstractButton>
#include <QPixmap>
#include <functional>
#include <map>

class FaceButton : public QAbstractButton {
    Q_OBJECT
  public:
    // Paints the picture `id` for a device pixel ratio; its logical size is the
    // picture's size.
    using FaceSource = std::function<QPixmap(int id, qreal devicePixelRatio)>;
    enum Face { Normal, Pressed, Focused, Disabled };

    explicit FaceButton(QWidget* parent = nullptr);

    // Picture ids per face (0: none). The button takes the normal face's size.
    void SetFaces(FaceSource source, int normal, int pressed, int focused, int disabled);
    int FaceId(Face face) const { return Ids[face]; }
    // The face the button shows now.
    Face CurrentFace() const;

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QPixmap FacePixmap(int id) const;

    FaceSource Source;
    int Ids[4] = {0, 0, 0, 0};
    mutable std::map<std::pair<int, qreal>, QPixmap> Cache;
};

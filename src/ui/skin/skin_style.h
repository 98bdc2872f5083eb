// The control skin as one style over the platform's: dialog and control backgrounds with
// the background picture, push buttons with picture faces, and the skin's own group
// boxes, tabs and track bars. Check boxes, radio buttons and the other controls keep the
// platform's drawing; check boxes and radio buttons take the dialog text colour.
#pragma once

#include <QProxyStyle>

class SkinStyle : public QProxyStyle {
    Q_OBJECT
  public:
    SkinStyle();

    void polish(QWidget* widget) override;
    void unpolish(QWidget* widget) override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override;
    QRect subElementRect(SubElement element, const QStyleOption* option,
                         const QWidget* widget) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
};

// The one skin style of the process; made on first use, deleted with the application.
SkinStyle* TheSkinStyle();

// Whether ApplySkin made `widget` a skinned window (a dialog, page, sheet or bar).
bool IsSkinnedWindow(const QWidget* widget);
void MarkSkinnedWindow(QWidget* widget);

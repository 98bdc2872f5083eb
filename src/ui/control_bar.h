// The control bar: a strip docked at the bottom of the show window with the show's
// commands (end, hide, settings, save photos, previous, play/pause, next, About) and the
// page number and count, and the small button at the bottom-left corner that brings a
// hidden bar back. It decides nothing: its buttons report commands, and the show tells
// it what to display.
//
// Every command control carries its command in the dynamic property "brisuCommand"
// (the show-bar and hide-bar buttons 1030), so that input taken while an effect runs can
// name the control it went to. The page fields are display only: focus entering them
// goes straight back to the show window and is reported as PageFieldFocused.
#pragma once

#include <QPointer>

#include "dialog_bar.h"
#include "face_button.h"
#include "geometry.h"
#include "show_platform.h"

class QLineEdit;

class ControlBar : public ZDialogBar {
    Q_OBJECT
  public:
    // Created hidden, as a child of the show window.
    explicit ControlBar(QWidget* showWindow);
    // Takes the show-bar button (a child of the show window) with it.
    ~ControlBar() override;

    // Rectangles in device pixels of the show window.
    struct Layout {
        ZRect BarRect, ShowBarButtonRect, PageEditRect, CountEditRect;
        int ClientHeight = 0;  // the bar's height
    };
    // Docks the bar at the bottom of `clientRect` (the show window's client rectangle
    // with right and bottom each one past the last pixel), makes the show-bar and
    // hide-bar buttons and places the picture buttons. Called on the first showing; may
    // be called again.
    Layout LayoutBar(const ZRect& clientRect);
    // The bar visible and the show-bar button hidden, or the other way round.
    void ShowHideBar(bool showBar);
    // The page fields, the play/pause faces and which buttons work.
    void ShowState(const ShowPlatform::BarState& state);
    // The bar's height in device pixels.
    int ClientHeight() const;

    FaceButton* ShowBarButton() const { return ShowButton; }
    FaceButton* HideBarButton() const { return HideButton; }

  signals:
    void Command(int id);
    void PageFieldFocused();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void OnLayout() override;

  private:
    FaceButton* MakeToggleButton(QWidget* parent, int normal, int pressed);
    void PlacePictureButtons();
    void SetPlayFaces(bool playing);
    // The three enabling rules, from the last state the show gave, applied again whenever
    // the bar is shown or has run a command (the platform's idle refresh of the bar).
    void ApplyEnabling();
    qreal Ratio() const;

    QWidget* ShowWindow;
    QPointer<FaceButton> ShowButton;
    FaceButton* HideButton = nullptr;
    QLineEdit* PageField = nullptr;
    QLineEdit* CountField = nullptr;
    ShowPlatform::BarState Last;
    ZRect LastClient;
    bool LaidOut = false;
};

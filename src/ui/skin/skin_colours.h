// The skin's fixed colours. Greys only: the skin pictures bring the colour.
#pragma once

#include <QColor>

namespace skin {

inline const QColor kBackgroundFill{96, 96, 96};      // instead of the background picture
inline const QColor kButtonFaceFill{47, 47, 47};      // instead of the button picture
inline const QColor kPressedFaceFill{192, 192, 192};  // instead of the pressed-button picture
inline const QColor kDialogText{0, 0, 0};             // dialogs, labels, check boxes, group boxes, tabs
inline const QColor kButtonText{0, 0, 0};             // push-button text and focus dots
inline const QColor kPressedButtonText{0, 0, 0};      // a held-down push button, the selected tab
inline const QColor kDisabledText{128, 128, 128};     // a disabled push button
inline const QColor kBevelLight{255, 255, 255};
inline const QColor kBevelDark{128, 128, 128};
inline const QColor kEdgeLightGrey{192, 192, 192};  // inner tab and panel edges
inline const QColor kTrackDark{127, 127, 127};
inline const QColor kTrackLight{223, 223, 223};
inline const QColor kThumbFill{192, 192, 192};  // the classic light-grey stock brush
inline const QColor kBlack{0, 0, 0};

}  // namespace skin

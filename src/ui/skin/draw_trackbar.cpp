/*
 * Draws a slider from nested one-pixel frames: dark upper-left edges sink the channel, light ones
 * raise the thumb, which is painted last to cover the channel.
 */
#include <QPainter>

#include "skin_colours.h"
#include "skin_draw.h"
#include "skin_lines.h"

namespace skin {

void DrawTrackbar(QPainter& painter, const QRect& channel, const QRect& thumb) {
    Draw3dRect(painter, channel, kTrackDark, kBevelLight);
    Draw3dRect(painter, channel.adjusted(1, 1, -1, -1), kBlack, kTrackLight);
    painter.fillRect(thumb, kThumbFill);
    Draw3dRect(painter, thumb, kBevelLight, kBlack);
    Draw3dRect(painter, thumb.adjusted(1, 1, -1, -1), kTrackLight, kTrackDark);
}

}  // namespace skin

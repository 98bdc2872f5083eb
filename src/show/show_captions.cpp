// The caption lines: title and date above the picture area, the memo at its foot.
#include "photo_captions.h"
#include "show_core.h"

CaptionLayout ShowCore::DrawCaptions() {
    CaptionLayout layout;
    if (!CurrentSlide) return layout;
    const SlideItem& slide = *CurrentSlide;
    const bool title = Settings.WannaShowTitle && !slide.Title.empty();
    // A date from the photo's data is written out in Italian (with the time, ShowTime).
    const std::string dateText = slide.TakenAt.empty() ? slide.Date : ItalianDate(slide.TakenAt, Settings.ShowTime != 0);
    const bool date = Settings.WannaShowDate && !dateText.empty();
    const bool memo = Settings.WannaShowMemo && !slide.Memo.empty();
    if (!title && !date && !memo) return layout;  // the overflow flags keep their values
    layout.Any = true;
    layout.BackColour = Settings.BGColor;
    const int L = Platform.LineHeight();
    const int W = ClientRect.Width(), A = PictureArea.Width();
    TitleOverflow = MemoOverflow = false;
    auto place = [&](CaptionLine& line, int top, int bottom, bool& overflow, ZRect& lineRect) {
        const int w = Platform.TextWidth(line.Text);
        if (w < W) line.Rect = {(W - w) / 2, top, (W - w) / 2 + w, bottom};
        else line.Rect = {ClientRect.left, top, ClientRect.right, bottom};
        if (w > A) {
            lineRect = line.Rect;
            overflow = true;
        }
    };
    if (title || date) {
        layout.Title.Shown = true;
        std::string text = title ? slide.Title : "";
        if (date) text += (text.empty() ? "" : "  -  ") + dateText;
        layout.Title.Text = text;
        place(layout.Title, PictureArea.top, PictureArea.top + L, TitleOverflow, TitleLineRect);
    }
    if (memo) {
        layout.Memo.Shown = true;
        layout.Memo.Text = slide.Memo;
        place(layout.Memo, PictureArea.bottom - 1 - L, PictureArea.bottom - 1, MemoOverflow, MemoLineRect);
    }
    return layout;
}

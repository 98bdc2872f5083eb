// Captions from a photo's own data (EXIF, IPTC, XMP).
#include "photo_metadata.h"
#include "show_core.h"

void ShowCore::TakePhotoCaptions(SlideItem& slide) {
    if (slide.CaptionsRead) return;
    const bool photo = slide.CaptionsFromPhoto;
    if (!photo && !Settings.CaptionsFromPhotos) return;
    slide.CaptionsRead = true;
    const PhotoCaptions captions = ReadPhotoCaptions(slide.Path);
    // A list keeps the lines it gives; only a photo of a folder falls back on its name.
    if (!slide.HasTitleLine) slide.Title = !captions.Title.empty() || !photo ? captions.Title : TitleFromFileName(slide.Path);
    if (!slide.HasDateLine && !captions.TakenAt.empty()) slide.TakenAt = captions.TakenAt;
    if (!slide.HasMemoLine) slide.Memo = captions.Memo;
}

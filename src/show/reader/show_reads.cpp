// The show's side of the background read: LoadNext starts the read of the next slide, the
// advance takes the picture (holding on, input answered, while it is still being read),
// and an unreadable picture's slide leaves the album as it would at once.
#include "show_core.h"

ShowCore::~ShowCore() { EndReads(); }

SlideReadParams ShowCore::ReadParams(bool motion) const {
    SlideReadParams params;
    params.ViewSize = Settings.ViewSize;
    params.ScreenHeight = Platform.ScreenHeight();
    params.FullDecode = FullDecode;
    params.UseJpegRoute = UseJpegRoute;
    params.MotionZoom = motion ? MotionZoom(Settings.Motion) : 0;
    params.ManageColour = Settings.ColourManagement != 0;
    return params;
}

bool ShowCore::LoadNext() {
    if (!Platform.ReadsInBackground()) return LoadNextAtOnce();
    // A new list position: whatever was being read is no longer the next picture.
    CancelRead();
    if (!StartRead()) return false;
    // Before the window is shown there is no show to go on with.
    if (!Visible && !Started) return AwaitFirstRead();
    return true;
}

bool ShowCore::StartRead() {
    const SlideList& s = Slides;
    if (Closed || s.CurrentIndex >= s.LastIndex || s.CurrentIndex + 1 < 0) return false;
    if (!Reader)
        Reader = std::make_unique<SlideReader>([this] { Platform.ReadFinishedElsewhere(); }, ReadFunction);
    SlideReadRequest request;
    for (int i = s.CurrentIndex + 1; i <= s.LastIndex && int(request.Paths.size()) < ReadBatch; ++i)
        request.Paths.push_back(s.Item(i).Path);
    request.Params = ReadParams(true);
    request.WantMotionSource = true;
    ReadSlide = &s.Item(s.CurrentIndex + 1);
    // Only the show's first read can be one begun before.
    Reader->Start(std::move(request), std::move(EarlyRead));
    EarlyRead.reset();
    return true;
}

void ShowCore::RestartRead() {
    const SlideItem* slide = ReadSlide;
    if (!ReadPending() || !slide) return;
    // From the slide it was for, wherever the list stands (before the advance or just
    // after it).
    const int saved = Slides.CurrentIndex;
    for (int i = 0; i <= Slides.LastIndex; ++i)
        if (&Slides.Item(i) == slide) Slides.CurrentIndex = i - 1;
    StartRead();
    Slides.CurrentIndex = saved;
}

void ShowCore::CancelRead() {
    if (Reader) Reader->Cancel();
    ReadSlide = nullptr;
}

void ShowCore::EndReads() {
    Reader.reset();
    EarlyRead.reset();
    ReadSlide = nullptr;
}

void ShowCore::OnReadFinished() {
    // A hold for the read takes it itself, in its own order.
    if (ReadWaits > 0 || Closed) return;
    TakeRead();
}

ShowCore::ReadTaken ShowCore::TakeRead() {
    if (!Reader) return ReadTaken::None;
    std::optional<SlideRead> read = Reader->Take();
    if (!read) return ReadTaken::None;
    const SlideItem* slide = ReadSlide;
    ReadSlide = nullptr;
    // Where the slides tried are now: after the shown one (before the advance), or from
    // the one the list has just advanced to (the leave effect waits for it).
    const SlideList& s = Slides;
    const auto at = [&](int i) { return slide && i >= 0 && i <= s.LastIndex && &s.Item(i) == slide; };
    const bool advancedTo = Phase == 2 && at(s.CurrentIndex);
    if (!advancedTo && !at(s.CurrentIndex + 1)) return ReadTaken::Discarded;  // never shown
    // The unreadable ones among them leave the album, as LoadNext does at once: from the
    // slide before them.
    const int unreadable = read->Index >= 0 ? read->Index : int(read->Request.Paths.size());
    if (advancedTo) --Slides.CurrentIndex;
    // None of them could be read: the slides after them that the read has found missing
    // too (a folder gone, or listed without them) leave with them, without being read.
    MissingFiles* missing = read->Index < 0 ? read->Missing.get() : nullptr;
    const int removed =
        missing ? Slides.RemoveNext(unreadable, [missing](const SlideItem& slide) { return missing->Known(slide.Path); })
                : Slides.RemoveNext(unreadable);
    if (read->Index >= 0) {
        if (advancedTo) ++Slides.CurrentIndex;  // the slide read has moved up to it
        if (removed > 0) UpdateBar(true, false);
        NextPicture = std::move(read->Picture);
        NextMotionSource = std::move(read->MotionSource);
        NextSize = read->FileSize;
        NextFile = std::string(read->Request.Paths[size_t(read->Index)]);
        NextLoaded = true;
        ReadBatch = 1;
        return ReadTaken::Stored;
    }
    if (removed == 0) {
        // None left to try (the last slide stays): the advance shows what it has.
        if (advancedTo) ++Slides.CurrentIndex;
        ReadBatch = 1;
        return ReadTaken::Kept;
    }
    // Eight times as many each round: a million unreadable slides take seven rounds.
    ReadBatch = std::min(ReadBatch * 8, 1 << 21);
    if (advancedTo) {
        // The list advances again, from the slide before, to whatever now follows it.
        SetPhase(1);
        UpdateBar(true, false);
        StartRead();
        return ReadTaken::AdvanceAgain;
    }
    UpdateBar(true, false);
    if (!StartRead()) return ReadTaken::Kept;
    return ReadTaken::Removed;
}

ShowCore::ReadWait ShowCore::AwaitRead() {
    const int changes = PhaseChanges;
    ++ReadWaits;
    ReadWait outcome = ReadWait::Ready;
    for (;;) {
        if (TakeRead() == ReadTaken::AdvanceAgain) {
            outcome = ReadWait::AdvanceAgain;
            break;
        }
        if (!ReadPending()) break;
        // One frame's wait, then the input, as between two effect steps.
        PumpInputUntil(Platform.NowMs() + Platform.FrameIntervalMs());
        if (Closed || ((Interrupted || Paused) && !ManualStep) || PhaseChanges != changes) {
            outcome = ReadWait::Stopped;
            break;
        }
    }
    --ReadWaits;
    return outcome;
}

bool ShowCore::HoldForRead(bool preloadNext) {
    switch (AwaitRead()) {
        case ReadWait::Ready:
            return true;
        case ReadWait::AdvanceAgain:
            // The slide advanced to has left the album: the list advances again.
            Step(preloadNext);
            return false;
        case ReadWait::Stopped:
        default:
            return false;
    }
}

bool ShowCore::AwaitFirstRead() {
    ++ReadWaits;
    bool stored = false;
    while (!Closed) {
        if (TakeRead() == ReadTaken::Stored) {
            stored = true;
            break;
        }
        if (!ReadPending()) break;  // no picture of the album can be read
        // A read that ends within the frame is taken at once: a long run of unreadable
        // slides goes in rounds of growing batches, each round waiting only for its read.
        if (Reader->WaitFinished(int(Platform.FrameIntervalMs()))) continue;
        // Nothing is on the screen yet: only Escape (or a second start's hand-over) counts.
        Platform.WaitUntil(Platform.NowMs());
        for (const PendingInput& input : Platform.TakePendingInput())
            if (input.Type == PendingInput::KeyDown && input.Key == KeyEscape && !Closed) Quit();
    }
    --ReadWaits;
    // Ended while reading: the show is not told it has no picture.
    return stored || Closed;
}

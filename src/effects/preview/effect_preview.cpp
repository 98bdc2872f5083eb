/*
 * Plays leave and enter effects and photo motion on two small drawn test pictures, inside a client
 * area that stands for the screen. BeginLeave or BeginEnter fits the picture, copies it into
 * Composition, lays out the rectangles and returns a step count; DrawStep then changes Composition
 * and paints it, and EndPhase restores the chosen effect. An enter may also prepare a motion
 * source, from which DrawMotion draws between BeginMotion and EndMotion; the frame it stops on is
 * kept for the next leave. FullRepaint and AreaDirty record what Paint must redraw beneath the
 * picture.
 */
#include "effect_preview.h"

#include <algorithm>

#include "effect_codes.h"
#include "motion_frame.h"
#include "picture_files.h"

namespace {
constexpr uint32_t kGrey = 0x808080;   // colour reference
constexpr uint32_t kWhite = 0xFFFFFF;  // the pixel values below are 0x00RRGGBB
constexpr uint32_t kRed = 0xFF0000, kYellow = 0xFFFF00, kBlue = 0x0000FF;

// When creation fails the result is an empty picture, not a null pointer, so callers can
// dereference it.
std::unique_ptr<ZIsm> NewPicture(int width, int height) {
    auto picture = std::make_unique<ZIsm>();
    if (!picture->Create(ZISM_24BIT, width, height, 0, nullptr, 0, 0, kStoreAny)) return picture;
    picture->Fill(kGrey, 0);
    return picture;
}

bool Covers(const ZRect& region, const ZRect& rect) {
    return region.left <= rect.left && region.top <= rect.top && region.right >= rect.right &&
           region.bottom >= rect.bottom;
}
}  // namespace

EffectPreview::EffectPreview(int screenWidth, int screenHeight, EffectClock clock)
    : ScreenWidth(screenWidth), ScreenHeight(screenHeight), Clock(std::move(clock)) {
    Client.ScreenWide = std::max(screenWidth, 1);
    MakeTestPictures();
}

// One picture is upright and the other wide, so both branches of FitPicture's scaling come into
// use.
void EffectPreview::MakeTestPictures() {
    TestPicture = NewPicture(30, 50);
    const ZRect white{2, 3, 22, 33}, red{8, 17, 28, 47};
    TestPicture->FillEllipse(&white, kWhite, 0);
    TestPicture->FillEllipse(&red, kRed, 0);
    OtherTestPicture = NewPicture(50, 30);
    const ZRect yellow{3, 2, 33, 22}, blue{17, 8, 47, 28};
    OtherTestPicture->FillEllipse(&yellow, kYellow, 0);
    OtherTestPicture->FillEllipse(&blue, kBlue, 0);
    Composition = std::make_unique<ZIsm>();
    ClipTile.reset();
}

void EffectPreview::TakeSettings(const PreviewSettings& settings) {
    const PreviewSettings old = Settings;
    Settings = settings;
    if (settings.ViewSize != old.ViewSize || settings.BGColor != old.BGColor) FullRepaint = true;
    // A frame held from a motion of other settings is not the picture these show.
    if (settings.ViewSize != old.ViewSize || settings.Motion != old.Motion) HeldFrame.reset();
    if (settings.ClipPath != old.ClipPath) {
        FullRepaint = true;
        // An emptied path comes here too: LoadClipTile drops the old tile before it tries to read.
        if (Started) LoadClipTile();
    }
}

bool EffectPreview::Show(int clientWidth, int clientHeight) {
    if (!Client.Create(clientWidth, clientHeight)) return false;
    // Set before the tile is loaded, because the tile's size is derived from the client's.
    ClientRect = ZRect{0, 0, clientWidth, clientHeight};
    if (!Settings.ClipPath.empty()) LoadClipTile();
    FullRepaint = true;
    Paint(ClientRect);
    return true;
}

bool EffectPreview::FitPicture(ZIsm& picture) const {
    if (!picture.HasPicture()) return false;
    const int h = ClientRect.Height();
    const int size = Settings.ViewSize == 0 ? h * 1 / 3 : Settings.ViewSize == 1 ? h * 2 / 3 : h * 4 / 5;
    const int pw = picture.Width(), ph = picture.Height;
    // The longer side gets the chosen size and the other follows in proportion, then odd sides
    // grow by one. With a client 320 high and ViewSize 1 the size is 213, so a 30 x 50 picture
    // becomes 127 x 213 and then 128 x 214.
    int w = pw >= ph ? size : int(int64_t(pw) * size / ph);
    int v = pw >= ph ? int(int64_t(ph) * size / pw) : size;
    if (w % 2) ++w;
    if (v % 2) ++v;
    ZIsm fitted;
    if (!fitted.Create(picture.ImageType, w, v, 0, nullptr, 0, 0, kStoreAny) || !fitted.Scale(&picture)) {
        picture.Clear();
        return false;
    }
    // A white edge one pixel wide; motion frames are drawn with a frame width of 1 to match it.
    fitted.HLine(0, w - 1, 0, kWhite, 0);
    fitted.HLine(0, w - 1, v - 1, kWhite, 0);
    fitted.VLine(0, 0, v - 1, kWhite, 0);
    fitted.VLine(w - 1, 0, v - 1, kWhite, 0);
    return picture.CopyImage(fitted, kStoreAny);
}

void EffectPreview::LayoutPicture(const ZIsm& picture, const ZIsm* second) {
    int w = picture.Width(), h = picture.Height;
    // A cross-fade needs room for both shapes: 120 x 200 and 200 x 120 give a rectangle of 200 x
    // 200.
    if (Settings.OutEffect == EffectMove && second) w = std::max(w, second->Width()), h = std::max(h, second->Height);
    PictureRect = CentreRect(w, h, ClientRect);
}

void EffectPreview::ComputePreviewArea() {
    const ZRect& c = ClientRect;
    // For a 400 x 300 client and ViewSize 1 the margins are 50 and 30, giving an area from (51,
    // 31) to (350, 270). ViewSize 3 drops the margins but keeps the one pixel at the left and top.
    int mx = c.Width() / 8;
    int my = Settings.ViewSize == 0 ? c.Height() / 5 : Settings.ViewSize == 1 ? c.Height() / 10 : 1;
    if (Settings.ViewSize == 3) mx = my = 0;
    PreviewArea = ZRect{c.left + mx + 1, c.top + my + 1, c.right - mx, c.bottom - my};
}

void EffectPreview::LoadClipTile() {
    ClipTile.reset();
    // The tile for a clip of `clipWidth` x `clipHeight` pixels in its file.
    const int cw = ClientRect.Width(), ch = ClientRect.Height();
    // Scales the clip as the client is to the screen, then enlarges it by a whole factor until it
    // is at least a sixteenth of the client's width. On a 1600 x 1200 screen with a 400 x 300
    // client, an 80 x 80 clip scales to 20 x 20; that is under 25, so it is doubled to 40 x 40.
    auto tileSize = [&](int clipWidth, int clipHeight, int& width, int& height) {
        const int tw = ScreenWidth > 0 ? int(int64_t(cw) * clipWidth / ScreenWidth) : 0;
        const int th = ScreenHeight > 0 ? int(int64_t(ch) * clipHeight / ScreenHeight) : 0;
        width = clipWidth, height = clipHeight;
        // A zero width could not grow in the loop below, which would then not end; the clip's own
        // size stands instead.
        if (tw > 0) {
            int k = 1;
            while (k * tw < cw / 16) ++k;
            width = k * tw, height = k * th;
        }
    };
    // A large clip is decoded no larger than its small tile needs.
    ZIsm clip;
    ReducedRead read;
    read.AtLeast = tileSize;
    if (!LoadWithCommonDecoder(clip, Settings.ClipPath, read) || !clip.MakeTrueColour()) {
        // Forgetting the path stops Paint from trying the load again at each full repaint; the
        // plain colour is used instead.
        Settings.ClipPath.clear();
        return;
    }
    int width = 0, height = 0;
    // Computed from the size in the file, since the decoded clip may already be reduced and would
    // be scaled down twice.
    tileSize(read.OwnWidth, read.OwnHeight, width, height);
    auto tile = std::make_unique<ZIsm>();
    if (width <= 0 || height <= 0 || !tile->Create(clip.ImageType, width, height, 0, nullptr, 0, 0, kStoreAny) ||
        !tile->Scale(&clip))
        return;  // a clip too small to show at this scale leaves the plain colour
    tile->EnableWrap(true);
    ClipTile = std::move(tile);
}

void EffectPreview::ShowStep() {
    // Picks the smallest region that covers what is out of date; in an ordinary step that is the
    // picture's rectangle alone.
    Paint(FullRepaint ? ClientRect : AreaDirty ? PreviewArea : PictureRect);
}

void EffectPreview::Paint(const ZRect& updateRegion) {
    // Leaves the flags set, so the repaint still happens once there is a client to paint.
    if (!Client.Width()) return;
    if (Covers(updateRegion, ClientRect)) FullRepaint = true;
    Client.SetClip(updateRegion);
    if (AreaDirty || FullRepaint) {
        if (FullRepaint) {
            if (!Settings.ClipPath.empty() && !ClipTile) LoadClipTile();
            if (!Settings.ClipPath.empty() && ClipTile) {
                const ZRect& c = ClientRect;
                Client.Present(*ClipTile, ZPoint{0, 0}, ZRect{c.left + 1, c.top + 1, c.right - 1, c.bottom - 1});
            } else {
                Client.OutlinedRect(ClientRect, Settings.BGColor);
            }
            FullRepaint = false;
        }
        // A full repaint passes here as well, because the backdrop has just been drawn across this
        // area.
        Client.FillRect(PreviewArea, Settings.BGColor);
    }
    if (Composition && Composition->HasPicture()) Client.Present(*Composition, ZPoint{0, 0}, PictureRect);
    AreaDirty = false;
    Client.SetClip(ClientRect);
}

int EffectPreview::BeginLeave() {
    // Must come first: if a phase was cut short, its picked effect would otherwise be stored below
    // as the user's choice.
    EndPhase();
    Picture.CopyImage(*TestPicture, kStoreAny);
    FitPicture(Picture);
    // After a motion the picture leaves from the frame it stopped on.
    if (HeldFrame && HeldFrame->Width() == Picture.Width() && HeldFrame->Height == Picture.Height)
        Picture.CopyPixels(*HeldFrame);
    HeldFrame.reset();
    Composition = std::make_unique<ZIsm>();
    Composition->CopyImage(Picture, kStoreAny);
    Next.Clear();
    if (Settings.OutEffect == EffectMove) {
        // The rectangle is about to take in both pictures, so repainting the picture alone may not
        // be enough.
        AreaDirty = true;
        Next.CopyImage(*OtherTestPicture, kStoreAny);
        FitPicture(Next);
        LayoutPicture(Picture, &Next);
    } else {
        LayoutPicture(Picture, nullptr);
    }
    ComputePreviewArea();
    StoredEffect = Settings.OutEffect;
    // Next was prepared before this choice, so a randomly picked effect runs without a second
    // picture. EndPhase puts EffectRandom back.
    if (Settings.OutEffect == EffectRandom) PickRandomEffect(Settings.OutEffect, Settings.OutDirection, Clock);
    Phase = LeavePhase;
    return Steps;
}

int EffectPreview::BeginEnter(bool play) {
    EndPhase();
    // The entering picture may have another shape: a 200 x 120 one would leave the ends of a 120 x
    // 200 one visible above and below it.
    AreaDirty = true;
    Picture.CopyImage(*TestPicture, kStoreAny);
    FitPicture(Picture);
    HeldFrame.reset();
    // A picture that is to move enters at its motion's first frame.
    if (MotionDue() && PrepareMotion(Picture))
        DrawMotionFrame(*MotionSource, MotionFrame{Plan, MotionZoom(Settings.Motion), 0, 1, {}}, Picture);
    LayoutPicture(Picture, nullptr);
    Composition = std::make_unique<ZIsm>();
    // Copied after any motion frame is drawn into Picture, so that an enter without an effect
    // shows the motion's start as well.
    Composition->CopyImage(Picture, kStoreAny);
    ComputePreviewArea();
    StoredEffect = Settings.InEffect;
    if (Settings.InEffect == EffectRandom) PickRandomEffect(Settings.InEffect, Settings.InDirection, Clock);
    Play = play;
    Phase = EnterPhase;
    // Without an effect to play, one step is enough to put the finished picture on the screen.
    return Settings.InEffect > 0 && play ? Steps : 1;
}

void EffectPreview::DrawStep(int k) {
    if (Phase == LeavePhase) {
        if (Settings.OutEffect > 0)
            RunTransitionStep(Composition, &Picture, Next.HasPicture() ? &Next : nullptr, Steps, k,
                              Settings.OutEffect, Settings.OutDirection, PictureRect, ClientRect, Settings.BGColor,
                              false);
    } else if (Phase == EnterPhase) {
        const int type = Settings.InEffect;
        // EffectMove is for leaving, so here its steps paint the composition unchanged.
        if (type > 0 && Play && type != EffectMove)
            RunTransitionStep(Composition, &Picture, OtherTestPicture.get(), Steps, k, type, Settings.InDirection,
                              PictureRect, ClientRect, Settings.BGColor, true);
    }
    ShowStep();
}

void EffectPreview::EndPhase() {
    if (Phase == LeavePhase) Settings.OutEffect = StoredEffect;
    if (Phase == EnterPhase) Settings.InEffect = StoredEffect;
    Phase = NoPhase;
    Picture.Clear();
    Next.Clear();
}

bool EffectPreview::PrepareMotion(const ZIsm& fitted) {
    // The test picture at the size the closest view needs, without its frame; the plan
    // alternates zooming in and out from one picture to the next.
    const MotionSize grown = GrownSize(fitted.Width(), fitted.Height, MotionZoom(Settings.Motion));
    auto source = std::make_unique<ZIsm>();
    if (!source->Create(ZISM_24BIT, grown.Width, grown.Height, 0, nullptr, 0, 0, kStoreAny) ||
        !source->Scale(TestPicture.get())) {
        // With no source BeginMotion refuses, so a motion prepared for an earlier picture cannot
        // play over this one.
        MotionSource.reset();
        return false;
    }
    MotionSource = std::move(source);
    // The count serves as seed and as parity: 4 zooms in, 5 zooms out.
    Plan = PickMotionPlan(uint64_t(MotionCount), MotionCount % 2 == 0);
    ++MotionCount;
    return true;
}

bool EffectPreview::BeginMotion() {
    InMotion = false;
    if (!MotionDue() || !MotionSource || !Composition || !Composition->HasPicture()) return false;
    InMotion = true;
    return true;
}

void EffectPreview::DrawMotion(double progress) {
    if (!InMotion) return;
    // Each frame is drawn whole from the source, not from the previous frame, so progress may jump
    // without errors building up.
    if (DrawMotionFrame(*MotionSource, MotionFrame{Plan, MotionZoom(Settings.Motion), progress, 1, {}}, *Composition))
        ShowStep();
}

void EffectPreview::EndMotion() {
    if (!InMotion) return;
    InMotion = false;
    HeldFrame = std::make_unique<ZIsm>();
    // If the copy fails there is no held frame, and the next leave starts from the fitted picture.
    if (!HeldFrame->CopyImage(*Composition, kStoreAny)) HeldFrame.reset();
}

void EffectPreview::RunLeave(const StepHook& afterStep) {
    const int steps = BeginLeave();
    // Steps are numbered from 1, so the last call has k equal to the count.
    for (int k = 1; k <= steps; ++k) {
        DrawStep(k);
        if (afterStep) afterStep();
    }
    EndPhase();
}

void EffectPreview::RunEnter(bool play, const StepHook& afterStep) {
    const int steps = BeginEnter(play);
    for (int k = 1; k <= steps; ++k) {
        DrawStep(k);
        if (afterStep) afterStep();
    }
    EndPhase();
}

void EffectPreview::RunCycle(const StepHook& afterStep) {
    if (LeaveDue()) RunLeave(afterStep);
    // The leave takes OtherTestPicture as the one to come, while the enter draws TestPicture,
    // hence the exchange between them.
    ExchangePictures();
    RunEnter(true, afterStep);
    FinishCycle();
}

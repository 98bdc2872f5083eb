// The settings sheet's effect preview without a window: two test pictures, the chosen
// view size, background and effects, played with 250 steps through the same step
// function as the show. Every step ends with ShowStep, which paints the client area
// (Canvas) exactly as the preview window shows it.
//
// The phases can be played whole (RunLeave, RunEnter, RunCycle) or one step at a time
// (Begin..., DrawStep, EndPhase), so that a window can show the step that is due at
// each display frame.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "effect_codes.h"
#include "motion_path.h"
#include "preview_canvas.h"
#include "transition.h"

// The settings the preview shows.
struct PreviewSettings {
    int ViewSize = 1;
    int InEffect = 0, InDirection = 0;
    int OutEffect = 0, OutDirection = 0;
    uint32_t BGColor = 0;  // 0x00BBGGRR
    std::string ClipPath;  // empty for none
    int Motion = 0;        // pan and zoom between cycles: 0 off, 1 gentle, 2 strong
    bool operator==(const PreviewSettings&) const = default;
};

class EffectPreview {
public:
    // `screen` is the size of the screen the show fills: the clip is shown at the scale
    // at which the preview shows that screen.
    EffectPreview(int screenWidth, int screenHeight, EffectClock clock = SystemEffectClock);

    void TakeSettings(const PreviewSettings& settings);
    // The window has been shown with this client size: takes ClientRect, loads the tile
    // and paints the whole client area.
    bool Show(int clientWidth, int clientHeight);

    // Whole phases; `afterStep` runs after every ShowStep.
    using StepHook = std::function<void()>;
    void RunCycle(const StepHook& afterStep = {});
    void RunLeave(const StepHook& afterStep = {});
    void RunEnter(bool play, const StepHook& afterStep = {});

    // One step at a time. Begin... prepares a phase and gives its step count; DrawStep
    // draws step k (1 to that count) and shows it; EndPhase restores the stored effect
    // and frees the phase's pictures. A cycle is: LeaveDue() ? leave : nothing, then
    // ExchangePictures, the enter phase with play, then FinishCycle.
    bool LeaveDue() const { return Settings.OutEffect > 0 && Started; }
    int BeginLeave();
    int BeginEnter(bool play);
    void DrawStep(int k);
    void EndPhase();
    bool InPhase() const { return Phase != NoPhase; }
    void ExchangePictures() { std::swap(TestPicture, OtherTestPicture); }
    void FinishCycle() { Started = true; }

    // Pan and zoom of the picture on show, in miniature, after it has entered (with the
    // Motion setting on; the entering picture is then the motion's first frame).
    // BeginMotion is false with Motion off; DrawMotion draws and shows the frame at
    // `progress` (0 to 1); EndMotion keeps the last frame for the leave effect that
    // follows. MotionDue says whether a motion follows an enter.
    bool MotionDue() const { return MotionZoom(Settings.Motion) > 0; }
    bool BeginMotion();
    void DrawMotion(double progress);
    void EndMotion();

    // The pieces, exposed for tests.
    void MakeTestPictures();
    bool FitPicture(ZIsm& picture) const;
    void LayoutPicture(const ZIsm& picture, const ZIsm* second);
    void ComputePreviewArea();
    void LoadClipTile();
    void ShowStep();
    void Paint(const ZRect& updateRegion);

    const PreviewCanvas& Canvas() const { return Client; }

    static constexpr int Steps = kPreviewSteps;
    PreviewSettings Settings;
    std::unique_ptr<ZIsm> Composition;
    std::unique_ptr<ZIsm> TestPicture, OtherTestPicture;
    std::unique_ptr<ZIsm> ClipTile;
    bool Started = false, FullRepaint = true, AreaDirty = true;
    ZRect ClientRect, PictureRect, PreviewArea;
    int ScreenWidth = 0, ScreenHeight = 0;

private:
    enum PhaseKind { NoPhase, LeavePhase, EnterPhase };
    PhaseKind Phase = NoPhase;
    bool Play = false;
    int StoredEffect = 0;  // restored when the phase ends; a random direction stays
    ZIsm Picture, Next;    // the phase's fitted copies
    // The picture on show as its motion draws from, the motion's path, and the frame it
    // ended on (the next leave starts from it).
    std::unique_ptr<ZIsm> MotionSource;
    MotionPlan Plan;
    int MotionCount = 0;
    bool InMotion = false;
    std::unique_ptr<ZIsm> HeldFrame;
    bool PrepareMotion(const ZIsm& fitted);
    EffectClock Clock;
    PreviewCanvas Client;
};

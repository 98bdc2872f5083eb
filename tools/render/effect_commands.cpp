// effect and transition: one step, or every step, of a transition effect on files.
#include <sys/stat.h>

#include <cstdio>
#include <memory>

#include "bmp.h"
#include "commands.h"
#include "effect_codes.h"
#include "transition.h"

namespace {
// What Setup gathers for a run. The pictures are held by value and must outlive the steps, since
// DrawStep passes pointers to them.
struct EffectRun {
    int Type = 0, Direction = 0, Steps = 0;
    bool Entering = true;
    uint32_t Background = 0;
    ZRect PictureRect, ViewRect;
    ZIsm Picture, Next;
    bool HasNext = false;
};

ZRect ParseRect(const std::string& text, const char* what) {
    int v[4];
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        const size_t comma = text.find(',', start);
        // The first three numbers must be followed by a comma and the fourth must not, so both
        // "0,0,400" and "0,0,400,300,5" are refused. For the fourth, `comma` is npos and substr
        // simply runs to the end of the text.
        if ((i < 3) != (comma != std::string::npos)) throw UsageError{std::string(what) + ": expected L,T,R,B"};
        v[i] = ParseInt(text.substr(start, comma - start), what);
        start = comma + 1;
    }
    return ZRect{v[0], v[1], v[2], v[3]};
}

// Reads the options and pictures common to both commands; PICTURE is the first file.
int Setup(const Args& args, EffectRun& run) {
    // Returns 0 to go on, or the exit status when a picture cannot be read; wrong options are
    // thrown. Callers check the count of positional words first, because Positional[0] is used
    // here unchecked.
    const auto type = args.Value("--type"), steps = args.Value("--steps");
    if (!type || !steps) throw UsageError{"--type and --steps are needed"};
    run.Type = ParseInt(*type, "--type");
    run.Steps = ParseInt(*steps, "--steps");
    run.Direction = args.Has("--direction") ? ParseInt(*args.Value("--direction"), "--direction") : 0;
    if (run.Type < 0 || run.Type > EffectRandom) throw UsageError{"--type is 0 to 11"};
    if (run.Steps < 1 || run.Steps > 32767) throw UsageError{"--steps is 1 to 32767"};
    // Equal means both were given or neither was.
    if (args.Has("--enter") == args.Has("--leave")) throw UsageError{"give one of --enter and --leave"};
    run.Entering = args.Has("--enter");
    run.Background = args.Has("--background") ? uint32_t(ParseInt(*args.Value("--background"), "--background")) : 0;
    // The random type is settled once, before any step, so a whole transition keeps one effect and
    // direction. The choice is printed because the command line does not tell it.
    if (run.Type == EffectRandom) {
        PickRandomEffect(run.Type, run.Direction);
        std::printf("effect %d direction %d\n", run.Type, run.Direction);
    }
    if (!LoadPicture(run.Picture, args.Positional[0]) || !run.Picture.MakeTrueColour())
        return Fail("cannot read " + args.Positional[0]);
    // Both rectangles default to the whole picture at the origin; the options then replace either
    // one separately.
    run.ViewRect = run.PictureRect = ZRect{0, 0, run.Picture.Width(), run.Picture.Height};
    if (args.Has("--picture-rect")) run.PictureRect = ParseRect(*args.Value("--picture-rect"), "--picture-rect");
    if (args.Has("--view-rect")) run.ViewRect = ParseRect(*args.Value("--view-rect"), "--view-rect");
    if (args.Has("--next")) {
        if (!LoadPicture(run.Next, *args.Value("--next")) || !run.Next.MakeTrueColour())
            return Fail("cannot read " + *args.Value("--next"));
        run.HasNext = true;
    }
    // Tested after the random pick, so a picked EffectMove needs --next too.
    if (run.Type == EffectMove && !run.HasNext) throw UsageError{"type 1 needs --next"};
    return 0;
}

// The composition as the show keeps it: a copy of the picture, redrawn by every step.
bool DrawStep(EffectRun& run, std::unique_ptr<ZIsm>& composition, int step) {
    // The step receives the unique_ptr itself and could leave it empty, hence the null test before
    // HasPicture.
    RunTransitionStep(composition, &run.Picture, run.HasNext ? &run.Next : nullptr, run.Steps, step, run.Type,
                      run.Direction, run.PictureRect, run.ViewRect, run.Background, run.Entering);
    return composition && composition->HasPicture();
}

// Starts from a copy, so drawing leaves run.Picture intact as the source for later steps.
std::unique_ptr<ZIsm> NewComposition(const EffectRun& run) {
    auto composition = std::make_unique<ZIsm>();
    composition->CopyImage(run.Picture, kStoreAny);
    return composition;
}
}  // namespace

int RunEffect(const Args& args) {
    if (args.Positional.size() != 2) throw UsageError{"effect takes PICTURE OUT"};
    const auto step = args.Value("--step");
    if (!step) throw UsageError{"--step is needed"};
    EffectRun run;
    if (int status = Setup(args, run)) return status;
    const int k = ParseInt(*step, "--step");
    // This waits until Setup has read and checked run.Steps, the upper limit.
    if (k < 1 || k > run.Steps) throw UsageError{"--step is 1 to --steps"};
    // Step k is drawn straight onto a fresh copy, without steps 1 to k - 1 before it.
    auto composition = NewComposition(run);
    if (!DrawStep(run, composition, k)) return Fail("the step drew no picture");
    if (!SaveTrueColourBmp(*composition, args.Positional[1])) return Fail("cannot write " + args.Positional[1]);
    return 0;
}

int RunTransition(const Args& args) {
    if (args.Positional.size() != 2) throw UsageError{"transition takes PICTURE OUTDIR"};
    EffectRun run;
    if (int status = Setup(args, run)) return status;
    const std::string folder = args.Positional[1];
    // The result is not looked at: the folder may already exist, and if it could not be made,
    // saving the first step fails and reports it.
    mkdir(folder.c_str(), 0755);
    // One composition serves the whole run, so each step draws over the result of the one before,
    // in order from 1.
    auto composition = NewComposition(run);
    for (int k = 1; k <= run.Steps; ++k) {
        if (!DrawStep(run, composition, k)) return Fail("step " + std::to_string(k) + " drew no picture");
        char name[32];
        // Padded to four digits so names sort in step order up to 9999; the longest,
        // /step-32767.bmp, fits the buffer easily.
        std::snprintf(name, sizeof name, "/step-%04d.bmp", k);
        // A failure ends the run, and the steps already written stay in the folder.
        if (!SaveTrueColourBmp(*composition, folder + name)) return Fail("cannot write " + folder + name);
    }
    return 0;
}

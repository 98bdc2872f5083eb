// preview: the settings sheet's effect preview played without a window, its client area
// written after every K-th ShowStep.
#include <sys/stat.h>

#include <cstdio>

#include "commands.h"
#include "effect_codes.h"
#include "effect_preview.h"

namespace {
// Gives the fallback only when the option is absent; a value that is present always goes through
// ParseInt, with the option's name for its message.
int Option(const Args& args, const char* name, int fallback) {
    const auto value = args.Value(name);
    return value ? ParseInt(*value, name) : fallback;
}

// Unlike Option this has no fallback: a missing size is a usage error. Both limits are inclusive,
// so 16384x1 passes and 16385x1 does not.
std::pair<int, int> SizeOption(const Args& args, const char* name) {
    const auto value = args.Value(name);
    if (!value) throw UsageError{std::string("preview needs ") + name + " WxH"};
    const auto size = ParseSize(*value, name);
    if (size.first <= 0 || size.second <= 0 || size.first > 16384 || size.second > 16384)
        throw UsageError{std::string(name) + " is 1 to 16384 on each side"};
    return size;
}

// A bad direction is reported under the name of its effect option, since what names the pair.
// Effect 0 and direction 0 are valid and are also the defaults.
void CheckEffect(int effect, int direction, const char* what) {
    if (effect < 0 || effect > EffectRandom) throw UsageError{std::string(what) + ": effects are 0 to 11"};
    if (direction < 0 || direction > DirCentre) throw UsageError{std::string(what) + ": directions are 0 to 8"};
}
}  // namespace

// Every option is checked before the folder is made, so a usage error leaves nothing on disk.
int RunPreview(const Args& args) {
    if (args.Positional.size() != 1) throw UsageError{"preview takes OUTDIR"};
    const auto [clientWidth, clientHeight] = SizeOption(args, "--client");
    const auto [screenWidth, screenHeight] = SizeOption(args, "--screen");
    PreviewSettings settings;
    settings.ViewSize = Option(args, "--view-size", 1);
    if (settings.ViewSize < 0 || settings.ViewSize > 3) throw UsageError{"--view-size is 0, 1, 2 or 3"};
    settings.InEffect = Option(args, "--in-effect", 0);
    settings.InDirection = Option(args, "--in-direction", 0);
    settings.OutEffect = Option(args, "--out-effect", 0);
    settings.OutDirection = Option(args, "--out-direction", 0);
    CheckEffect(settings.InEffect, settings.InDirection, "--in-effect");
    CheckEffect(settings.OutEffect, settings.OutDirection, "--out-effect");
    // Keeps the three colour bytes and drops the one above them: 0x12FFCC00 becomes 0xFFCC00.
    settings.BGColor = uint32_t(Option(args, "--background", 0)) & 0xFFFFFF;
    if (args.Has("--clip")) settings.ClipPath = *args.Value("--clip");
    const int cycles = Option(args, "--cycles", 3);
    const int every = Option(args, "--every", 1);
    if (cycles < 1 || cycles > 100) throw UsageError{"--cycles is 1 to 100"};
    if (every < 1) throw UsageError{"--every is 1 or more"};

    const std::string folder = args.Positional[0];
    // The result is not needed: the call fails when the folder already exists, and a folder that
    // cannot be used shows at the first save. Only the last level of the path is created.
    mkdir(folder.c_str(), 0755);
    EffectPreview preview(screenWidth, screenHeight);
    preview.TakeSettings(settings);
    if (!preview.Show(clientWidth, clientHeight)) return Fail("cannot make a client area of that size");
    // An emptied path in the preview's own settings is the sign that the clip was not read. This
    // is a warning, and the run goes on.
    if (!settings.ClipPath.empty() && preview.Settings.ClipPath.empty())
        std::fprintf(stderr, "brisu-render: cannot read the clip %s; the plain colour is shown\n",
                     settings.ClipPath.c_str());

    int shown = 0;
    bool failed = false;
    // Runs after each step shown. With --every 3 it writes steps 1, 4 and 7, as step-0001,
    // step-0004 and step-0007. After a failed save it only counts, because it cannot stop the
    // cycle that is calling it; the loop below stops before the next one.
    auto afterStep = [&] {
        ++shown;
        if (failed || (shown - 1) % every != 0) return;
        char name[32];
        std::snprintf(name, sizeof name, "/step-%04d.bmp", shown);
        if (!SaveTrueColourBmp(preview.Canvas().Pixels(), folder + name)) failed = true;
    };
    for (int c = 0; c < cycles && !failed; ++c) preview.RunCycle(afterStep);
    if (failed) return Fail("cannot write into " + folder);
    // Counts the steps played, not the files written.
    std::printf("%d steps shown\n", shown);
    return 0;
}

// brisu-render: the raster core of the slide show on the command line, for users and
// testers. Pictures are written as uncompressed bottom-up 24-bit BMP files.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "args.h"
#include "commands.h"
#include "picture_files.h"

namespace {
// Printed to standard output for help and to standard error after a usage error. Adjacent string
// literals join into one, which is what lets the #if stand in the middle of the text; the video
// section appears when either video macro is defined.
constexpr const char* kUsage =
    "usage: brisu-render COMMAND [ARGUMENTS] [OPTIONS]\n"
    "\n"
    "  scale IN OUT WIDTH HEIGHT [--colour-management 0|1]\n"
    "      read IN, make it true-colour and scale it to WIDTH x HEIGHT\n"
    "  prepare IN OUT --screen WxH --view-size V [--full-decode] [--colour-management 0|1]\n"
    "      what the show does before showing a picture: true colour, the size of view\n"
    "      size V (0 small, 1 medium, 2 large, 3 own size) on that screen, a white frame;\n"
    "      a JPEG is decoded at the reduced size (1/2, 1/4, 1/8) that still holds that\n"
    "      size, unless --full-decode\n"
    "      Both bring the colours to sRGB as the file's profile says, unless\n"
    "      --colour-management 0 (the show's ColourManagement=0)\n"
    "  effect PICTURE OUT --type T --steps N --step K (--enter | --leave)\n"
    "         [--direction D] [--background 0xBBGGRR]\n"
    "         [--next NEXT --picture-rect L,T,R,B --view-rect L,T,R,B]\n"
    "      one step of a transition effect (types 1-10, 11 random) drawn into a\n"
    "      composition the size of PICTURE; type 1 cross-fades to NEXT\n"
    "  transition PICTURE OUTDIR (the options of effect, without --step)\n"
    "      every step of the effect, as OUTDIR/step-0001.bmp and on\n"
    "  info FILE\n"
    "      the image type, size, bits per pixel and the loader that read FILE (with the\n"
    "      common decoder, its format decoder: jpeg, png, heif, jxl, raw, ...); then the\n"
    "      colour description found: colour=none, colour=profile: NAME, colour=nclx:\n"
    "      PRIMARIES/TRANSFER, colour=chromaticities: ..., colour=exif: Adobe RGB\n"
    "  list LISTFILE | list FOLDER|PICTURE... [--recursive]\n"
    "      the slides of a list file, or of the album of folders and pictures, one\n"
    "      JSON object per line\n"
    "  list --from FOLDER [--recursive] [--order name|date]\n"
    "      the pictures of FOLDER as a slide list (absolute paths; titles, dates and\n"
    "      memos from the photos' own data) on standard output, to edit and play\n"
    "  preview OUTDIR --client WxH --screen WxH --view-size V --in-effect E\n"
    "          --in-direction D --out-effect E --out-direction D --background 0xBBGGRR\n"
    "          [--clip PATH] [--cycles N] [--every K]\n"
    "      the settings sheet's effect preview in a client area of WxH: the opening\n"
    "      cycle (the enter effect alone), then N - 1 cycles of leave and enter\n"
    "      (default 3 in all); the client area after every K-th step from the first,\n"
    "      as OUTDIR/step-NNNN.bmp numbered by step (default K = 1)\n"
    "  settings [INIFILE]\n"
    "      every setting as key=value and the values derived from them; without\n"
    "      INIFILE the Brisu.ini of the program folder\n"
#if defined(BRISU_RENDER_VIDEO) || defined(BRISU_RENDER_VIDEO_BESIDE)
    "  video ALBUM... OUT.mp4 [--settings INI] [--size WxH] [--fps N] [--seconds S]\n"
    "        [--quality Q] [--frames DIR]\n"
    "      plays the album (a list file, or folders and pictures, with --recursive\n"
    "      their subfolders) with the settings of INI (default: the program\n"
    "      folder's Brisu.ini) on a screen of WxH (default 1920x1080) and writes it as\n"
    "      an H.264 + AAC video at N frames a second (default 60); a show played by\n"
    "      hand gives each picture S seconds (default 5); quality Q from 0 to 100\n"
    "      (default 65); with --frames, the frames as DIR/frame-000001.bmp and on\n"
    "      instead of the video\n"
#endif
    "\n"
    "Options may stand before or after the file names. OUT is a 24-bit BMP file.\n"
    "Exit status: 0 done, 1 failed, 2 usage error.\n";

// One row of the command table. Run's return value becomes the exit status of the process, so a
// handler returns 0 when done and 1 through Fail, and throws UsageError for bad arguments.
struct Command {
    const char* Name;
    int (*Run)(const Args&);
};

// main searches this table and runs the entry whose name equals the command. video has a row only
// when this program itself is built with BRISU_RENDER_VIDEO; otherwise main deals with that word
// before it gets here. help has no row either, as main answers it directly.
constexpr Command kCommands[] = {
    {"scale", RunScale},
    {"prepare", RunPrepare},
    {"effect", RunEffect},
    {"transition", RunTransition},
    {"list", RunList},
    {"info", RunInfo},
    {"settings", RunSettings},
    {"preview", RunPreview},
#ifdef BRISU_RENDER_VIDEO
    {"video", RunVideo},
#endif
};
}  // namespace

// Parses the arguments once, answers help, deals with the builds that lack video, then hands over
// to the table. Parsing happens inside the try block, so a UsageError from ParseArgs ends in the
// same message and status as one thrown by a command.
int main(int argc, char** argv) {
    try {
        // These are the options that the usage text shows with a value. The ones that stand alone
        // there, such as --enter, --recursive and --full-decode, are not listed. The list is
        // shared by all commands, because the arguments are parsed before the command is looked
        // at; a new option with a value has to be added here as well as in its command.
        const Args args = ParseArgs(argc, argv,
                                    {"--screen", "--view-size", "--type", "--direction", "--steps", "--step",
                                     "--background", "--next", "--picture-rect", "--view-rect",
                                     "--client", "--in-effect", "--in-direction", "--out-effect", "--out-direction",
                                     "--clip", "--cycles", "--every", "--colour-management",
                                     "--settings", "--size", "--fps", "--seconds", "--quality", "--frames",
                                     "--from", "--order"});
        // This comes before the check for an empty command, so that --help alone prints the usage
        // and exits with 0 instead of being a usage error.
        if (args.Has("--help") || args.Command == "help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (args.Command.empty()) throw UsageError{"no command"};
#if defined(BRISU_RENDER_VIDEO_BESIDE)
        if (args.Command == "video") {
            // The program beside this one that has the video libraries takes over.
            const std::string helper = ExecutableFolder() + "brisu-render-video";
            // On success execv replaces this process and does not return, so the next line is
            // reached only on failure, with errno still telling why. The helper gets argv
            // unchanged and parses the same command line again.
            execv(helper.c_str(), argv);
            return Fail("cannot run " + helper + ": " + std::strerror(errno));
        }
#elif !defined(BRISU_RENDER_VIDEO)
        // Without this test the word would fall through to the table and be reported as an unknown
        // command, although the command exists in other builds.
        if (args.Command == "video")
            throw UsageError{"video is not in this build: it needs Qt Gui, FFmpeg's libraries and FluidSynth"};
#endif
        for (const Command& command : kCommands)
            if (args.Command == command.Name) return command.Run(args);
        throw UsageError{"unknown command " + args.Command};
    } catch (const UsageError& error) {
        // The reason comes first and the whole usage text after it. Status 2 lets a script tell a
        // wrong command line from a job that failed, which gives 1.
        std::fprintf(stderr, "brisu-render: %s\n%s", error.Message.c_str(), kUsage);
        return 2;
    }
}

// The subcommands of brisu-render. Each returns the exit status: 0 done, 1 failed (after
// one line on standard error); a usage error is thrown as UsageError.
#pragma once

#include <string>

#include "args.h"
#include "zism.h"

int RunScale(const Args& args);
int RunPrepare(const Args& args);
int RunEffect(const Args& args);
int RunTransition(const Args& args);
int RunList(const Args& args);
int RunInfo(const Args& args);
int RunSettings(const Args& args);
int RunPreview(const Args& args);
// Built only with Qt Gui, FFmpeg and FluidSynth (BRISU_RENDER_VIDEO).
int RunVideo(const Args& args);

// Reads any picture file the program can read.
bool LoadPicture(ZIsm& picture, const std::string& path);
// Writes a bottom-up 24-bit BMP with a 40-byte header, whatever the picture's row order.
bool SaveTrueColourBmp(const ZIsm& picture, const std::string& path);
// One line on standard error, status 1.
int Fail(const std::string& message);

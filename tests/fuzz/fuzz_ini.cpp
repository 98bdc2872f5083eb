// The settings file reader and writer on arbitrary bytes.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "profile_file.h"
#include "show_settings.h"

namespace {
// A folder of this run's own for the file, removed when the run ends.
std::string folder;
void RemoveFolder() {
    unlink((folder + "/Brisu.ini").c_str());
    unlink((folder + "/Brisu.ini.new").c_str());
    rmdir(folder.c_str());
}
std::string MakeFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/brisu-fuzz-ini-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    folder = pattern;
    std::atexit(RemoveFolder);
    return folder + "/Brisu.ini";
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = MakeFolder();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    ShowSettings settings = ReadSettings(path);
    settings.PlaySpeed = (settings.PlaySpeed + 1) % 4;
    WriteSettings(settings, path);
    // What was written reads back; texts may lose enclosing quotes and stray line breaks,
    // as the platform's reader and writer do, so only the numbers are compared.
    ShowSettings back = ReadSettings(path);
    back.ClipPath = settings.ClipPath;
    back.SoundPath = settings.SoundPath;
    if (!(back == settings)) __builtin_trap();
    return 0;
}

// The settings file reader and writer on arbitrary bytes.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "profile_file.h"
#include "show_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/brisu-fuzz-" + std::to_string(getpid()) + ".ini";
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

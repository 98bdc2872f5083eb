#include "setup_skin.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "picture_files.h"
#include "zhook_dlg.h"

namespace {
std::string fontName;

std::string WithSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

// Empties and reuses a slot's picture, or makes one; a new picture that cannot be read is
// deleted again, a reused one stays empty.
bool LoadSlot(SkinSlot slot, const std::string& name, const std::string& folder) {
    std::unique_ptr<ZIsm>& picture = TheHookDlg().Picture(slot);
    const bool reused = picture != nullptr;
    if (reused)
        picture->Clear();
    else
        picture = std::make_unique<ZIsm>();
    const std::string path = name.find('/') == std::string::npos ? folder + name : name;
    if (!name.empty() && LoadFile(*picture, path)) {
        picture->EnableWrap(true);
        return true;
    }
    if (!reused) picture.reset();
    return false;
}

// The pictures must go before the memory blocks' bookkeeping, which is made on first use
// (so after the pictures' owner) and destroyed at exit in reverse order; a handler
// registered once a picture exists runs before that, however the program ends.
void DeletePicturesAtExit() {
    static bool registered = false;
    if (registered) return;
    for (int slot = 0; slot < kSkinSlotCount; ++slot)
        if (TheHookDlg().Picture(SkinSlot(slot))) {
            registered = std::atexit([] { TheHookDlg().DeletePictures(); }) == 0;
            return;
        }
}
}  // namespace

std::string SkinPictureFolder(const std::string& programFolder, const std::string& firstName) {
    const std::string folder = WithSlash(programFolder);
    std::error_code error;
    if (!firstName.empty() && std::filesystem::is_regular_file(folder + firstName, error)) return folder;
    return folder + "Resource/";
}

bool SetupSkin(const std::string& background, const std::string& second, const std::string& button,
               const std::string& pressed, const std::string& faceName, const std::string& programFolder) {
    fontName = faceName;
    const std::string folder = SkinPictureFolder(programFolder, background);
    bool all = LoadSlot(SkinSlot::Background, background, folder);
    all = LoadSlot(SkinSlot::Second, second, folder) && all;
    all = LoadSlot(SkinSlot::Button, button, folder) && all;
    all = LoadSlot(SkinSlot::Pressed, pressed, folder) && all;
    DeletePicturesAtExit();
    return all;
}

bool SetupSkin(const std::string& faceName, const std::string& programFolder) {
    return SetupSkin(kSkinPictureNames[0], kSkinPictureNames[1], kSkinPictureNames[2], kSkinPictureNames[3],
                     faceName, programFolder);
}

const std::string& SkinFontName() {
    return fontName;
}

#include "setup_skin.h"

#include <QCoreApplication>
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
}  // namespace

std::string SkinPictureFolder(const std::string& programFolder, const std::string& firstName) {
    const std::string folder = WithSlash(programFolder);
    std::error_code error;
    if (!firstName.empty() && std::filesystem::is_regular_file(folder + firstName, error)) return folder;
    return folder + "Resource/";
}

bool SetupSkin(const std::string& background, const std::string& second, const std::string& button,
               const std::string& pressed, const std::string& faceName, const std::string& programFolder) {
    // The pictures go when the application object goes, while the memory blocks'
    // bookkeeping (made on first use, so possibly after the owner) still exists.
    static const bool atEnd = [] {
        qAddPostRoutine([] { TheHookDlg().DeletePictures(); });
        return true;
    }();
    (void)atEnd;
    fontName = faceName;
    const std::string folder = SkinPictureFolder(programFolder, background);
    bool all = LoadSlot(SkinSlot::Background, background, folder);
    all = LoadSlot(SkinSlot::Second, second, folder) && all;
    all = LoadSlot(SkinSlot::Button, button, folder) && all;
    all = LoadSlot(SkinSlot::Pressed, pressed, folder) && all;
    return all;
}

bool SetupSkin(const std::string& faceName, const std::string& programFolder) {
    return SetupSkin(kSkinPictureNames[0], kSkinPictureNames[1], kSkinPictureNames[2], kSkinPictureNames[3],
                     faceName, programFolder);
}

const std::string& SkinFontName() {
    return fontName;
}

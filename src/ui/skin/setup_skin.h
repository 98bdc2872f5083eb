// Loading the skin's pictures at start-up.
#pragma once

#include <string>

// The standard picture names, looked for in the skin folder.
inline constexpr const char* kSkinPictureNames[4] = {"DLG_P1.jpg", "DLG_P2.jpg", "DLG_P3.jpg", "DLG_P4.jpg"};

// The folder the skin pictures come from: `programFolder` itself when it holds a file
// named `firstName`, else its "Resource/" subfolder. Always ends in '/'.
std::string SkinPictureFolder(const std::string& programFolder, const std::string& firstName);

// Records the names and the dialog font face name, and loads the four pictures (background,
// second, button face, pressed face) into the skin's slots with wrapped reading on. A name
// without '/' is taken from SkinPictureFolder(programFolder, background). A picture that cannot
// be read leaves its slot empty and is drawn with its fill colour. True when all four were
// read. Call once at start-up, before any skinned window exists.
bool SetupSkin(const std::string& background, const std::string& second, const std::string& button,
               const std::string& pressed, const std::string& fontName, const std::string& programFolder);

// The start-up call: the four standard names DLG_P1.jpg ... DLG_P4.jpg from `programFolder`
// (the executable's folder with its trailing '/') or its "Resource/" subfolder; `faceName`
// is string 501, the dialog font face name. The folder rule is applied here, once: pass the
// program folder, not a skin folder chosen already.
bool SetupSkin(const std::string& faceName, const std::string& programFolder);

// The face name handed to SetupSkin: kept, the dialogs choose their own fonts.
const std::string& SkinFontName();

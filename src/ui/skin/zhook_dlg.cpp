#include "zhook_dlg.h"

namespace {
// Holds only empty pointers until start-up, so it is safe to make during static
// initialisation; it outlives every window.
ZHookDlg hookDlg;

const ZIsm* Usable(SkinSlot slot) {
    const ZIsm* picture = hookDlg.Picture(slot).get();
    return picture && picture->HasPicture() ? picture : nullptr;
}
}  // namespace

ZHookDlg::~ZHookDlg() {
    DeletePictures();
}

void ZHookDlg::DeletePictures() {
    for (auto& picture : Pictures)
        picture.reset();
}

ZHookDlg& TheHookDlg() {
    return hookDlg;
}

// A slot whose reload failed holds an emptied picture: drawn as missing, with the fill.
const ZIsm* BackgroundPicture() {
    return Usable(SkinSlot::Background);
}
const ZIsm* ButtonPicture() {
    return Usable(SkinSlot::Button);
}
const ZIsm* PressedPicture() {
    return Usable(SkinSlot::Pressed);
}

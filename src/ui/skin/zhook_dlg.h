// The owner of the skin's pictures: one object for the whole life of the program.
#pragma once

#include <memory>

#include "zism.h"

enum class SkinSlot { Background = 0, Second = 1, Button = 2, Pressed = 3 };
constexpr int kSkinSlotCount = 4;

class ZHookDlg {
  public:
    ZHookDlg() = default;
    ~ZHookDlg();
    ZHookDlg(const ZHookDlg&) = delete;
    ZHookDlg& operator=(const ZHookDlg&) = delete;

    // The slot's picture, none when it was never loaded or could not be read.
    std::unique_ptr<ZIsm>& Picture(SkinSlot slot) { return Pictures[int(slot)]; }
    // Deletes the pictures in slot order: background, second, button, pressed.
    void DeletePictures();

  private:
    std::unique_ptr<ZIsm> Pictures[kSkinSlotCount];
};

// The process-wide owner, made before start-up and destroyed when the program ends.
ZHookDlg& TheHookDlg();

// The pictures the skin draws with; none when missing.
const ZIsm* BackgroundPicture();
const ZIsm* ButtonPicture();
const ZIsm* PressedPicture();

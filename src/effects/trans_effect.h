// The transition effects: each draws one step of its transition into a composition that
// already holds the background colour. An effect object lives for one step.
#pragma once

#include <cstdint>

#include "mul_div.h"
#include "zism.h"

class CTransEffect {
public:
    virtual ~CTransEffect() = default;
    void Init(int last) {
        First = 0;
        Last = Cut16(last);
    }
    void SetDirection(int direction) { Direction = Cut16(direction); }
    // Draws step `step` (0 to Last) of the picture into the composition.
    virtual void Run(int step, ZIsm* composition, const ZIsm* picture) = 0;
    // The whole step: the background colour (0x00BBGGRR), then Run. An effect may draw
    // the same pixels in one pass instead.
    virtual void Draw(int step, ZIsm* composition, const ZIsm* picture, uint32_t background) {
        if (!composition) return;
        composition->Fill(background, 0);
        Run(step, composition, picture);
    }

    int16_t First = 0;
    int16_t Last = 0;
    int16_t Direction = 0;

protected:
    // The progress measure: step x length / (Last - First), rounded, cut to 16 bits.
    int16_t M(int step, int length) const { return Cut16(MulDiv(Cut16(step), Cut16(length), Last - First)); }
    // Copies rectangle r of the picture to (x, y) of the composition, clipped to both.
    static void Copy(ZIsm* composition, const ZIsm* picture, ZRect r, int x, int y) {
        const ZPoint at{x, y};
        composition->CopyRect(picture, &at, &r);
    }
};

#define BRISU_EFFECT(Name)                                          \
    class Name : public CTransEffect {                              \
    public:                                                         \
        void Run(int step, ZIsm* composition, const ZIsm* picture) override; \
    }

// Fades the picture in over the background.
class CTransDissolve : public CTransEffect {
public:
    void Run(int step, ZIsm* composition, const ZIsm* picture) override;
    void Draw(int step, ZIsm* composition, const ZIsm* picture, uint32_t background) override;
};
BRISU_EFFECT(CTransWipe);      // uncovers the picture in place behind a moving edge
BRISU_EFFECT(CTransScroll);    // slides the whole picture into place
BRISU_EFFECT(CTransBlinds);    // four bands opening in alternating directions
BRISU_EFFECT(CTransFill);      // the four quadrants slide in from four sides
BRISU_EFFECT(CTransHLines);    // every n-th row, n shrinking to 1

// A cross of two bands widens from the centre lines.
class CTransCross : public CTransEffect {
public:
    void Run(int step, ZIsm* composition, const ZIsm* picture) override;
    void Draw(int step, ZIsm* composition, const ZIsm* picture, uint32_t background) override;
};

// Every n-th column, n shrinking to 1.
class CTransVLines : public CTransEffect {
public:
    void Run(int step, ZIsm* composition, const ZIsm* picture) override;
    void Draw(int step, ZIsm* composition, const ZIsm* picture, uint32_t background) override;
};
BRISU_EFFECT(CTransGrid);      // the quadrants drop into place one after another

#undef BRISU_EFFECT

// The transition effects: each draws one step of its transition into a composition that
// already holds the background colour. An effect object lives for one step.
#pragma once

#include <cstdint>
#include <vector>

#include "copy_rows.h"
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
    // The whole step: the background colour (0x00BBGGRR), then Run. An effect whose Run
    // only copies rectangles has the same pixels drawn in one pass over the rows, in
    // bands across the cores; another may draw them in one pass of its own.
    virtual void Draw(int step, ZIsm* composition, const ZIsm* picture, uint32_t background);

    int16_t First = 0;
    int16_t Last = 0;
    int16_t Direction = 0;

protected:
    // The progress measure: step x length / (Last - First), rounded, cut to 16 bits.
    int16_t M(int step, int length) const { return Cut16(MulDiv(Cut16(step), Cut16(length), Last - First)); }
    // Copies rectangle r of the picture to (x, y) of the composition, clipped to both; or
    // notes the copy while Draw gathers a step's copies to draw them row by row.
    void Copy(ZIsm* composition, const ZIsm* picture, ZRect r, int x, int y);
    // True for an effect whose Run does nothing but Copy.
    virtual bool OnlyCopies() const { return false; }

private:
    std::vector<PictureCopy>* Noting = nullptr;
};

// An effect whose Run only copies rectangles of the picture.
#define BRISU_COPY_EFFECT(Name)                                              \
    class Name : public CTransEffect {                                       \
    public:                                                                  \
        void Run(int step, ZIsm* composition, const ZIsm* picture) override; \
                                                                             \
    protected:                                                               \
        bool OnlyCopies() const override { return true; }                    \
    }

// Fades the picture in over the background.
class CTransDissolve : public CTransEffect {
public:
    void Run(int step, ZIsm* composition, const ZIsm* picture) override;
    void Draw(int step, ZIsm* composition, const ZIsm* picture, uint32_t background) override;
};
BRISU_COPY_EFFECT(CTransWipe);    // uncovers the picture in place behind a moving edge
BRISU_COPY_EFFECT(CTransScroll);  // slides the whole picture into place
BRISU_COPY_EFFECT(CTransBlinds);  // four bands opening in alternating directions
BRISU_COPY_EFFECT(CTransFill);    // the four quadrants slide in from four sides

// Every n-th row, n shrinking to 1.
class CTransHLines : public CTransEffect {
public:
    void Run(int step, ZIsm* composition, const ZIsm* picture) override;
    void Draw(int step, ZIsm* composition, const ZIsm* picture, uint32_t background) override;
};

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
BRISU_COPY_EFFECT(CTransGrid);  // the quadrants drop into place one after another

#undef BRISU_COPY_EFFECT

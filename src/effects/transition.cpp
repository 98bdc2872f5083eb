/*
 * Carries out one step of a transition. RunTransitionStep first turns a leaving step into an
 * entering one, then either hands over to RunMoveStep, which blends two centred pictures and may
 * replace the composition, or makes an effect object for that single step and lets it draw.
 * CentreRect supplies the placement for both ways of composing, the whole-picture one in
 * ComposeCentred and the row-wise one in Placement.
 */
#include "transition.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "effect_codes.h"
#include "blend_kernel.h"
#include "row_access.h"
#include "trans_effect.h"

namespace {
const auto programStart = std::chrono::steady_clock::now();

std::unique_ptr<CTransEffect> MakeEffect(int type) {
    switch (type) {
        case EffectDissolve: return std::make_unique<CTransDissolve>();
        case EffectWipe: return std::make_unique<CTransWipe>();
        case EffectScroll: return std::make_unique<CTransScroll>();
        case EffectBlinds: return std::make_unique<CTransBlinds>();
        case EffectFill: return std::make_unique<CTransFill>();
        case EffectCross: return std::make_unique<CTransCross>();
        case EffectHLines: return std::make_unique<CTransHLines>();
        case EffectVLines: return std::make_unique<CTransVLines>();
        case EffectGrid: return std::make_unique<CTransGrid>();
        // A null result makes RunTransitionStep return with the composition untouched; EffectMove
        // does not get here, as it is handled before.
        default: return nullptr;
    }
}
}  // namespace

int OppositeDirection(int type, int direction) {
    // Half a turn among the eight directions 0 to 7: 1 becomes 5 and 6 becomes 2.
    if ((type == EffectWipe || type == EffectScroll) && direction >= 0 && direction < 8) return (direction + 4) % 8;
    return direction;
}

void RunTransitionStep(std::unique_ptr<ZIsm>& composition, const ZIsm* picture, const ZIsm* next, int total,
                       int step, int type, int direction, const ZRect& pictureRect, const ZRect& viewRect,
                       uint32_t background, bool entering) {
    if (!entering) {
        direction = OppositeDirection(type, direction);
        // With total 10, leaving step 1 is drawn as step 9 and step 10 as step 0. This comes
        // before the branch on type, so a move runs backwards too.
        step = total - step;
    }
    if (type == EffectMove) {
        RunMoveStep(composition, picture, next, total, step, pictureRect, viewRect, background);
        return;
    }
    std::unique_ptr<CTransEffect> effect = MakeEffect(type);
    if (!effect || !composition) return;
    effect->Init(total);
    effect->SetDirection(direction);
    effect->Draw(step, composition.get(), picture, background);
}

int64_t SystemEffectClock() {
    const auto elapsed = std::chrono::steady_clock::now() - programStart;
    return int64_t(std::time(nullptr)) + std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
}

void EffectFromRandom(int r, int& type, int& direction) {
    // r = 0 to 8 gives types 2 to 10 with direction 0, 9 to 16 the wipe with directions 1 to 8, 17
    // to 23 the scroll with 1 to 7, and 24 the horizontal blinds.
    const int t = r + 2;
    if (t <= 10) type = t, direction = 0;
    else if (t <= 18) type = EffectWipe, direction = t - 10;
    else if (t <= 25) type = EffectScroll, direction = t - 18;
    else type = EffectBlinds, direction = BlindsHorizontal;
}

void PickRandomEffect(int& type, int& direction, const EffectClock& clock) {
    const int64_t value = clock();
    // The remainder takes the sign of the value, so 25 is added and the remainder taken again: -3
    // becomes 22.
    EffectFromRandom(int(((value % 25) + 25) % 25), type, direction);
}

ZRect CentreRect(int width, int height, const ZRect& area) {
    auto centre = [](int extent, int size, int32_t& start, int32_t& end) {
        // Extent 100 and size 40 give 30 to 70; size 150 gives 0 to 99. ComposeCentred and
        // Placement use only the start, through left and top.
        if (extent > size) start = (extent - size) / 2, end = start + size;
        else start = 0, end = extent - 1;
    };
    ZRect r;
    centre(area.Width(), width, r.left, r.right);
    centre(area.Height(), height, r.top, r.bottom);
    return r;
}

bool ComposeCentred(ZIsm& destination, const ZIsm& picture, const ZRect& pictureRect, const ZRect& viewRect,
                    uint32_t background) {
    if (!destination.Create(picture.ImageType, pictureRect.Width(), pictureRect.Height(), 0, nullptr, 0, 0, kStoreAny))
        return false;
    destination.Fill(background, 0);
    const ZRect r = CentreRect(picture.Width(), picture.Height, viewRect);
    // Moves the position from the view into the composition: left 200 in the view with
    // pictureRect.left 150 lands at column 50.
    const ZPoint at{r.left - pictureRect.left, r.top - pictureRect.top};
    destination.CopyRect(&picture, &at, nullptr);
    return true;
}

namespace {
// One row of a picture composed centred on the background: where the picture lands in
// the composition, as CopyRect clips it.
struct Placement {
    ZPoint At;
    int X0, X1;  // destination columns showing the picture
    Placement(const ZIsm& picture, const ZRect& pictureRect, const ZRect& viewRect) {
        const ZRect r = CentreRect(picture.Width(), picture.Height, viewRect);
        At = {r.left - pictureRect.left, r.top - pictureRect.top};
        // At.x = -20 with a picture 400 wide and a composition 300 wide gives columns 0 to 300,
        // the end excluded; a picture wholly to one side gives X1 <= X0, which ComposeRow tests.
        X0 = std::max(0, At.x);
        X1 = std::min(pictureRect.Width(), At.x + picture.Width());
    }
    // The composed row: the picture's own pixels where it covers the whole row, otherwise
    // the row built in `buffer` (background where the picture does not reach).
    const uint8_t* ComposeRow(uint8_t* buffer, const std::vector<uint8_t>& fill, const ZIsm& picture, int y,
                              int width) const {
        const int sy = y - At.y;
        const uint8_t* from = sy >= 0 && sy < picture.Height && X1 > X0 ? RowAt(picture, sy) : nullptr;
        // Above, below or beside the picture the background row itself is returned; the result may
        // thus point at data shared between rows and bands and is only to be read.
        if (!from) return fill.data();
        // Skips the picture's columns cut off on the left: At.x = -20 starts 60 bytes in.
        if (X0 == 0 && X1 == width) return from + int64_t(-At.x) * 3;
        std::memcpy(buffer, fill.data(), size_t(X0) * 3);
        std::memcpy(buffer + int64_t(X0) * 3, from + int64_t(X0 - At.x) * 3, size_t(X1 - X0) * 3);
        std::memcpy(buffer + int64_t(X1) * 3, fill.data() + int64_t(X1) * 3, fill.size() - size_t(X1) * 3);
        return buffer;
    }
};
}  // namespace

void RunMoveStep(std::unique_ptr<ZIsm>& composition, const ZIsm* current, const ZIsm* next, int total, int step,
                 const ZRect& pictureRect, const ZRect& viewRect, uint32_t background) {
    if (!current || !next) return;
    if (!PlainTrueColour(current) || !PlainTrueColour(next)) {
        ZIsm shown;
        ComposeCentred(shown, *current, pictureRect, viewRect, background);
        composition = std::make_unique<ZIsm>();
        ComposeCentred(*composition, *next, pictureRect, viewRect, background);
        CTransDissolve dissolve;
        dissolve.Init(total);
        dissolve.Run(step, composition.get(), &shown);
        return;
    }
    // Both pictures composed and blended a row at a time: the same pixels as composing
    // two whole pictures and blending them, with each row written once. A composition of
    // the right size is redrawn where it is, every pixel of it, which saves taking fresh
    // memory (and its page faults) at every step; callers read the reference afresh anyway.
    const bool reusable = composition && composition->ImageType == ZISM_24BIT && !composition->WrapOn &&
                          composition->Width() == pictureRect.Width() && composition->Height == pictureRect.Height() &&
                          composition->Header->biClrUsed == 0;
    if (!reusable) {
        composition = std::make_unique<ZIsm>();
        if (!composition->Create(ZISM_24BIT, pictureRect.Width(), pictureRect.Height(), 0, nullptr, 0, 0, kStoreAny))
            return;
    }
    ZIsm& D = *composition;
    // Run is not called here; the object only supplies Init's cut of total to 16 bits for the
    // weight.
    CTransDissolve dissolve;
    dissolve.Init(total);
    // The weight belongs to the next picture: with total 15, step 5 gives 255 - 85 = 170. Step 0
    // shows only the next picture and step total only the current one.
    const int weight = 255 - Cut16(MulDiv(Cut16(step), 255, dissolve.Last - dissolve.First));
    const Placement shown(*current, pictureRect, viewRect), coming(*next, pictureRect, viewRect);
    const std::vector<uint8_t> fill = BackgroundRow(D, background);
    const int width = D.Width();
    const size_t bytes = size_t(width) * 3;
    const auto blend = D.DataBlock->Size >= kStreamingFrameBytes ? BlendBytesIntoStreaming : BlendBytesInto;
    ForEachStoredBand(D, [&](int first, int end) {
        // Each band has its own buffers, since bands may run at the same time.
        std::vector<uint8_t> nextRow(fill.size()), currentRow(fill.size());
        for (int i = first; i < end; ++i) {
            const int y = StoredRow(D, i);
            uint8_t* row = RowAt(D, y);
            const uint8_t* n = coming.ComposeRow(nextRow.data(), fill, *next, y, width);
            if (weight >= 255) {
                std::memcpy(row, n, bytes);
            } else {
                const uint8_t* c = shown.ComposeRow(currentRow.data(), fill, *current, y, width);
                // A step past total makes the weight negative, which as unsigned would be huge;
                // hence the lower limit of 0.
                blend(row, c, n, bytes, unsigned(std::max(weight, 0)));
            }
            std::memset(row + bytes, 0, size_t(D.RowBytes) - bytes);  // the padding, as the fill leaves it
        }
    });
}

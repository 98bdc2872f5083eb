#include <cstring>
#include <vector>

#include "blend_kernel.h"
#include "row_access.h"
#include "trans_effect.h"

// The picture's share is M(255) out of 255: the composition keeps 255 - M(255).
void CTransDissolve::Run(int step, ZIsm* composition, const ZIsm* picture) {
    if (!composition || !picture) return;
    BlendImage(composition, picture, 255 - M(step, 255));
}

// The background fill and the blend in one pass: each composition row is the blend of
// the picture's row with a row of the background colour, written once.
void CTransDissolve::Draw(int step, ZIsm* composition, const ZIsm* picture, uint32_t background) {
    const int weight = 255 - M(step, 255);
    if (!PlainTrueColour(composition) || !PlainTrueColour(picture) || composition->Width() != picture->Width() ||
        composition->Height != picture->Height || weight <= 0 || weight >= 255)
        return CTransEffect::Draw(step, composition, picture, background);
    const std::vector<uint8_t> fill = BackgroundRow(*composition, background);
    const size_t bytes = size_t(composition->Width()) * 3;
    const auto blend = composition->DataBlock->Size >= kStreamingFrameBytes ? BlendBytesIntoStreaming : BlendBytesInto;
    ForEachStoredRowInBands(*composition, [&](int y) {
        uint8_t* row = RowAt(*composition, y);
        blend(row, RowAt(*picture, y), fill.data(), bytes, unsigned(weight));
        std::memset(row + bytes, 0, fill.size() - bytes);  // the padding, as the fill leaves it
    });
}

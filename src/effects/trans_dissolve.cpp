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

// The background fill and the blend, a row at a time: each composition row is filled
// while it is in the cache and blended there, so the frame is written once.
void CTransDissolve::Draw(int step, ZIsm* composition, const ZIsm* picture, uint32_t background) {
    const int weight = 255 - M(step, 255);
    if (!PlainTrueColour(composition) || !PlainTrueColour(picture) || composition->Width() != picture->Width() ||
        composition->Height != picture->Height || weight <= 0 || weight >= 255)
        return CTransEffect::Draw(step, composition, picture, background);
    const std::vector<uint8_t> fill = BackgroundRow(*composition, background);
    const size_t bytes = size_t(composition->Width()) * 3;
    ForEachStoredRow(*composition, [&](int y) {
        uint8_t* row = RowAt(*composition, y);
        std::memcpy(row, fill.data(), fill.size());
        BlendBytesUniform(row, RowAt(*picture, y), bytes, unsigned(weight));
    });
}

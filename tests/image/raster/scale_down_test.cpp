#include <gtest/gtest.h>

#include "divider.h"
#include "scale_check.h"

namespace {

TEST(ScaleKernelsTest, DownShrinking) {
    for (int H : kPowers) {
        for (int h : ShorterThan(H, true)) Check(1, H, 1, h, {kDirect, kGrey});
        // 11 pixels are 33 accumulator cells: full wide steps of the row kernel and a tail.
        Check(11, H, 11, H / 3, {kDirect});
    }
    // Past 2^20 source rows the sums take the plain division (DividerTest below); a
    // million rows would cost this test too much.
}

TEST(ScaleKernelsTest, DownGrowing) {
    for (int h : kPowers) {
        for (int H : LongerThan(h, true)) Check(1, H, 1, h, {kDirect, kGrey});
        Check(11, h / 7, 11, h, {kDirect});
    }
    Check(1, 2, 1, (1 << 20) + 1, {kGrey});  // past the multiply-and-shift division
}

// The multiply-and-shift division against plain division, at the edges of its range
// (sums up to 256 x the divisor) for divisors around every power of two up to 2^20.
TEST(DividerTest, ExactWhereItIsUsed) {
    std::vector<uint32_t> divisors = {1, 2, 3, 5, 7, 255, 1000, 65535, 65536, 65537};
    for (int p = 1; p <= 21; ++p) divisors.insert(divisors.end(), {(1u << p) - 1, 1u << p, (1u << p) + 1});
    for (uint32_t d : divisors) {
        const Divider divide{d};
        for (uint32_t q : {0u, 1u, 2u, 127u, 128u, 254u, 255u})
            for (int64_t delta : {int64_t(-1), int64_t(0), int64_t(1), int64_t(d / 2), int64_t(d) - 1}) {
                const int64_t x = int64_t(q) * d + delta;
                if (x < 0 || x >= int64_t(256) * d) continue;
                ASSERT_EQ(divide(uint32_t(x)), uint32_t(x) / d) << x << " / " << d;
            }
    }
}

}  // namespace

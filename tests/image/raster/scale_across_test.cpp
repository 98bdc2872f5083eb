/*
 * Runs the scaler at widths around its kernels' limits, mostly on single rows, and has Check
 * compare each result with the plain model.
 */
#include <gtest/gtest.h>

#include "scale_check.h"

namespace {

TEST(ScaleKernelsTest, AcrossShrinking) {
    for (int N : kPowers) {
        for (int n : ShorterThan(N)) Check(N, 1, n, 1, {kDirect, kConverted});
        for (int n : ShorterThan(N, true)) Check(N, 1, n, 1, {kGrey});
    }
    for (int N : {65535, 65536}) Check(N, 1, N / 255, 1, {kDirect});  // the last source width of the lane division
    Check((1 << 20) + 1, 1, 3, 1, {kDirect});                        // past the multiply-and-shift division
}

TEST(ScaleKernelsTest, AcrossGrowing) {
    for (int n : kPowers) {
        // N is the source width here: LongerThan(n) returns lengths below n, from which the row
        // grows to n.
        for (int N : LongerThan(n)) Check(N, 1, n, 1, {kDirect});
        for (int N : LongerThan(n, true)) Check(N, 1, n, 1, {kConverted, kGrey});
    }
    Check(2, 1, (1 << 20) + 1, 1, {kDirect});
}

TEST(ScaleKernelsTest, BothWaysAtOnce) {
    Check(1024, 8, 400, 8);
    Check(1024, 96, 100, 75);
    Check(1023, 33, 2049, 65);
    Check(257, 1025, 64, 255);
}

}  // namespace

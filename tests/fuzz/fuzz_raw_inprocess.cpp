// The RAW decoder with libraw in the fuzzer's own process rather than in a child, so that
// libFuzzer sees the decoder's coverage. libraw's own crashes end runs here (the program
// contains them in a child process): run with -fork=N -ignore_crashes=1 and check that
// every crash lies inside libraw.
#include "decode.h"

#define LLVMFuzzerTestOneInput FuzzFormat
#include "fuzz_format.cpp"
#undef LLVMFuzzerTestOneInput

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    decoders::RawInChildProcess = false;
    return FuzzFormat(data, size);
}

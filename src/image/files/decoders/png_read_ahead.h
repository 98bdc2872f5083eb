// The PNG file read ahead in large pieces: libpng asks for a few kilobytes at a time, and
// the whole-stream route takes the IDAT chunks through the same reader after libpng has
// read the header.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "decode.h"

namespace decoders {

struct PngReadAhead {
    FileCursor File;
    std::vector<uint8_t> Held;
    size_t At = 0;
    // The last 8 bytes handed out (a chunk's length and type once libpng has read the
    // first IDAT chunk's header), and how many of them there are.
    uint8_t Last[8] = {};
    size_t LastBytes = 0;
    // Copies up to `bytes` from the position on; returns how many there were.
    size_t Take(uint8_t* out, size_t bytes) {
        constexpr size_t kPiece = size_t(1) << 18;
        size_t done = 0;
        while (done < bytes) {
            if (At == Held.size()) {
                if (bytes - done >= kPiece) {
                    done += File.Take(out + done, bytes - done);
                    break;
                }
                Held.resize(kPiece);
                Held.resize(File.Take(Held.data(), kPiece));
                At = 0;
                if (Held.empty()) break;
            }
            const size_t n = std::min(bytes - done, Held.size() - At);
            std::memcpy(out + done, Held.data() + At, n);
            At += n, done += n;
        }
        Remember(out, done);
        return done;
    }

private:
    void Remember(const uint8_t* out, size_t n) {
        if (n >= sizeof Last) {
            std::memcpy(Last, out + n - sizeof Last, sizeof Last);
            LastBytes = sizeof Last;
            return;
        }
        const size_t keep = std::min(LastBytes, sizeof Last - n);
        std::memmove(Last, Last + LastBytes - keep, keep);
        std::memcpy(Last + keep, out, n);
        LastBytes = keep + n;
    }
};

}  // namespace decoders

// The scaler's arithmetic done the plain way, straight from its rules, with no fast path:
// weight tables walked entry by entry, sums in 64 bits, every division a division. The
// picture is rows of `channels` bytes per pixel, top row first.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

struct ModelTables {
    std::vector<int64_t> Advance, A, B;
};

inline ModelTables ModelWeights(int64_t N, int64_t n) {
    ModelTables t;
    if (N > n) {
        for (int64_t s = n, u = N, d = n; d > 0;) {
            if (s < u) {
                t.A.push_back(s), t.Advance.push_back(0);
                u -= s, s = n;
            } else {
                t.A.push_back(u), t.Advance.push_back(1);
                s -= u, --d, u = N;
            }
        }
        t.B.assign(t.A.size(), 0);
    } else if (N < n) {
        const int64_t m = n / (2 * N);
        t.Advance.assign(size_t(n), 0), t.A.assign(size_t(n), n), t.B.assign(size_t(n), 0);
        int64_t p = 0, limit = n, counter = 0;
        for (int64_t e = m; e < n; ++e) {
            t.B[size_t(e)] = p % n;
            t.A[size_t(e)] = n - p % n;
            p += N;
            if (p >= limit) t.Advance[size_t(e)] = ++counter, limit += n;
        }
        for (int64_t e = n - 1; e >= 0; --e) {
            if (t.Advance[size_t(e)] >= 1 && t.Advance[size_t(e)] <= N - 1) break;
            t.Advance[size_t(e)] = 0, t.A[size_t(e)] = n, t.B[size_t(e)] = 0;
        }
        if (n > 6 * N)
            for (int64_t e = 0; e < n; ++e) {
                int64_t b = (8 * t.B[size_t(e)] - n) / 6;
                b = b < 0 ? 0 : b > n ? n : b;
                t.B[size_t(e)] = b, t.A[size_t(e)] = n - b;
            }
    }
    return t;
}

// One row of N pixels to n, rounded, into `out`.
inline void ModelRow(const uint8_t* row, int64_t N, int64_t n, int channels, const ModelTables& t,
                     std::vector<uint8_t>& out) {
    out.resize(size_t(n * channels));
    if (N == n) {
        std::copy(row, row + n * channels, out.begin());
        return;
    }
    for (int c = 0; c < channels; ++c) {
        if (N > n) {
            int64_t sum = N / 2, source = 0, j = 0;
            for (size_t k = 0; k < t.A.size() && j < n; ++k) {
                sum += t.A[k] * row[source * channels + c];
                if (t.Advance[k]) out[size_t(j++ * channels + c)] = uint8_t(sum / N), sum = N / 2;
                else ++source;
            }
        } else {
            int64_t source = 0;
            for (int64_t j = 0; j < n; ++j) {
                const int64_t next = source + 1 < N ? source + 1 : source;
                out[size_t(j * channels + c)] = uint8_t(
                    (row[source * channels + c] * t.A[size_t(j)] + row[next * channels + c] * t.B[size_t(j)] + n / 2) / n);
                if (t.Advance[size_t(j)]) ++source;
            }
        }
    }
}

// A W x H picture to w x h: rows first, then columns (truncated).
inline std::vector<uint8_t> ModelScale(const std::vector<uint8_t>& picture, int W, int H, int w, int h, int channels) {
    const ModelTables across = ModelWeights(W, w), down = ModelWeights(H, h);
    const size_t cells = size_t(w) * channels;
    auto resample = [&](int64_t y, std::vector<uint8_t>& into) {
        ModelRow(picture.data() + size_t(y) * W * channels, W, w, channels, across, into);
    };
    std::vector<uint8_t> out, row;
    out.reserve(cells * size_t(h));
    if (H == h) {
        for (int y = 0; y < H; ++y) {
            resample(y, row);
            out.insert(out.end(), row.begin(), row.end());
        }
    } else if (H > h) {
        std::vector<int64_t> sum(cells, 0);
        int64_t source = 0, rows = 0;
        resample(0, row);
        for (size_t k = 0; k < down.A.size() && rows < h; ++k) {
            if (down.A[k] != 0) {
                for (size_t c = 0; c < cells; ++c) sum[c] += down.A[k] * row[c];
                if (down.Advance[k]) {
                    for (size_t c = 0; c < cells; ++c) out.push_back(uint8_t(sum[c] / H)), sum[c] = 0;
                    ++rows;
                }
            }
            if (!down.Advance[k]) {
                if (++source >= H) break;
                resample(source, row);
            }
        }
    } else {
        std::vector<uint8_t> current, next(cells, 0);
        resample(0, current);
        if (H > 1) resample(1, next);
        int64_t nextRow = 1;
        for (int i = 0; i < h; ++i) {
            for (size_t c = 0; c < cells; ++c)
                out.push_back(uint8_t((current[c] * down.A[size_t(i)] + next[c] * down.B[size_t(i)]) / h));
            if (down.Advance[size_t(i)]) {
                // A row beyond the source leaves the buffer it would go into as it was.
                std::swap(current, next);
                if (++nextRow < H) resample(nextRow, next);
            }
        }
    }
    return out;
}

// Levels that are mostly 255, so the scaler's sums come near the top of their range, with
// others between.
inline std::vector<uint8_t> BrightCells(size_t bytes, uint32_t seed) {
    uint32_t x = seed | 1;
    std::vector<uint8_t> out(bytes);
    for (auto& b : out) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        b = (x & 3) ? 255 : uint8_t(x >> 24);
    }
    return out;
}

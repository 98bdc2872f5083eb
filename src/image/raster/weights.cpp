#include "weights.h"

#include <algorithm>

void ZWeights::Reset(int N, int n) {
    const size_t entries = 2 * size_t(std::max(std::max(N, n), 1));
    Advance.assign(entries, 0);
    A.assign(entries, 0);
    B.assign(entries, 0);
}

void ReduceWeights(int N, int n, int32_t* advance, int32_t* a) {
    // s: what is left of the current source pixel; t: of the current destination pixel.
    int64_t s = n, t = N, d = n;
    size_t k = 0;
    while (d > 0) {
        if (s < t) {
            a[k] = int32_t(s), advance[k] = 0;  // the source pixel ends inside the destination pixel
            t -= s;
            s = n;
        } else {
            a[k] = int32_t(t), advance[k] = 1;  // the destination pixel is complete
            s -= t;
            --d;
            t = N;
        }
        ++k;
    }
}

void EnlargeWeights(int N, int n, int32_t* advance, int32_t* a, int32_t* b) {
    const int m = n / (2 * N);
    for (int e = 0; e < m; ++e) advance[e] = 0, a[e] = n, b[e] = 0;  // copies of the first pixel

    int64_t p = 0, limit = n;
    int32_t counter = 0;
    for (int e = m; e < n; ++e) {
        b[e] = int32_t(p % n);
        a[e] = n - b[e];
        p += N;
        if (p >= limit) {
            advance[e] = ++counter;
            limit += n;
        } else {
            advance[e] = 0;
        }
    }
    // The last pixels repeat the last source pixel instead of reaching past it.
    for (int e = n - 1; e >= 0; --e) {
        if (advance[e] >= 1 && advance[e] <= N - 1) break;
        advance[e] = 0, a[e] = n, b[e] = 0;
    }
    // Beyond six times the ramp between two source pixels gets steeper, to stay sharp.
    if (n > 6 * N) {
        for (int e = 0; e < n; ++e) {
            b[e] = std::clamp((8 * b[e] - n) / 6, 0, n);
            a[e] = n - b[e];
        }
    }
}

void BuildWeights(int N, int n, ZWeights& weights) {
    if (N == n) return;
    weights.Reset(N, n);
    if (N > n) ReduceWeights(N, n, weights.Advance.data(), weights.A.data());
    else EnlargeWeights(N, n, weights.Advance.data(), weights.A.data(), weights.B.data());
    weights.Compile(N, n);
}

void ZWeights::Compile(int N, int n) {
    First.assign(size_t(n), 0);
    Offset.assign(size_t(n) + 1, 0);
    Run.clear();
    if (N > n) {
        // Walk the entries as the kernels of old did: add, then emit or move on.
        int32_t source = 0;
        size_t k = 0;
        for (int j = 0; j < n; ++j) {
            Offset[size_t(j)] = int32_t(Run.size());
            bool started = false;
            for (;; ++k) {
                if (!started && A[k] == 0 && Advance[k] == 0) {
                    ++source;  // a source pixel that ended exactly with the last destination pixel
                    continue;
                }
                if (!started) First[size_t(j)] = source, started = true;
                Run.push_back(A[k]);
                if (Advance[k]) {
                    ++k;
                    break;
                }
                ++source;
            }
        }
        Offset[size_t(n)] = int32_t(Run.size());
    } else {
        int32_t source = 0;
        for (int j = 0; j < n; ++j) {
            First[size_t(j)] = source;
            if (Advance[size_t(j)]) ++source;
        }
    }
}

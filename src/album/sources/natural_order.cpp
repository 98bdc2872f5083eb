#include "natural_order.h"

namespace {
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
unsigned char Fold(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}
}  // namespace

int NaturalCompare(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    int leadingZeros = 0;  // the first difference in leading zeros, for the tie-break
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            // Runs of digits: by value (no overflow: the runs compare as text).
            size_t zi = i, zj = j;
            while (zi < a.size() && a[zi] == '0') ++zi;
            while (zj < b.size() && b[zj] == '0') ++zj;
            size_t ei = zi, ej = zj;
            while (ei < a.size() && IsDigit(a[ei])) ++ei;
            while (ej < b.size() && IsDigit(b[ej])) ++ej;
            if (ei - zi != ej - zj) return ei - zi < ej - zj ? -1 : 1;
            for (size_t k = 0; k < ei - zi; ++k)
                if (a[zi + k] != b[zj + k]) return a[zi + k] < b[zj + k] ? -1 : 1;
            if (leadingZeros == 0 && zi - i != zj - j) leadingZeros = zi - i < zj - j ? -1 : 1;
            i = ei, j = ej;
            continue;
        }
        // UTF-8 bytes in order are code points in order.
        const unsigned char x = Fold(a[i]), y = Fold(b[j]);
        if (x != y) return x < y ? -1 : 1;
        ++i, ++j;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    if (leadingZeros != 0) return leadingZeros;
    return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
}

#pragma once

#include <QtGlobal>

#include <cmath>

namespace fernholm {

// A measured length in whole pixels, rounded up. A hair over a whole number, as sums of text
// advances come out, stays that number: 120.000001 is 120, not 121.
inline int ceilToInt(qreal value) {
    return int(std::ceil(value - 1e-6));
}

} // namespace fernholm

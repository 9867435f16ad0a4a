/*
 * Resolves a theme colour's 0xRRGGBB value and alpha for a colour scheme, and builds the two title
 * fonts from the display face with negative tracking.
 */
#include "FernholmApp/theme/Theme.h"

#include "FernholmApp/theme/Fonts.h"

namespace fernholm {

QColor ThemeColor::resolve(ColorScheme scheme) const {
    const quint32 value = rgb(scheme);
    QColor color(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF));
    // Clamped because opacity() multiplies alphas by any factor, which can push them past the 0..1
    // range.
    color.setAlphaF(float(std::clamp(alpha(scheme), 0.0, 1.0)));
    return color;
}

namespace Theme {

QFont titleFont() {
    return Fonts::tracked(Fonts::display(40), -1.6);
}

QFont sectionTitleFont() {
    return Fonts::tracked(Fonts::display(22), -0.44);
}

} // namespace Theme

} // namespace fernholm

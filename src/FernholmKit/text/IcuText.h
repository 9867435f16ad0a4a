#pragma once

// Text handed to ICU and back, UTF-16 both ways. For the library's own sources only: ICU is not
// among what the library's users see.

#include <QString>
#include <QStringView>

#include <unicode/unistr.h>

#include <algorithm>
#include <limits>

namespace fernholm {

// A view's text as ICU's string (a copy); past ICU's 32-bit lengths, the start that fits.
inline icu::UnicodeString toIcu(QStringView text) {
    const auto length = static_cast<int32_t>(std::min<qsizetype>(text.size(), std::numeric_limits<int32_t>::max()));
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), length);
}

inline QString fromIcu(const icu::UnicodeString& text) {
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

} // namespace fernholm

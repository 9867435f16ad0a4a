#include "FernholmApp/theme/KeptText.h"

namespace fernholm::Keeping {

namespace {

// A heap array's header (reference count, flags, capacity) and the allocator's rounding.
constexpr qsizetype arrayBytes = 32;

} // namespace

qsizetype textBytes(const QString& text) {
    return text.isEmpty() ? 0 : arrayBytes + text.size() * qsizetype(sizeof(QChar));
}

qsizetype textBytes(const QStringList& lines) {
    if (lines.isEmpty()) {
        return 0;
    }
    qsizetype bytes = arrayBytes + lines.size() * qsizetype(sizeof(QString));
    for (const QString& line : lines) {
        bytes += textBytes(line);
    }
    return bytes;
}

} // namespace fernholm::Keeping

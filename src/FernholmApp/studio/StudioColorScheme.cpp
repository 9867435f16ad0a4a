#include "FernholmApp/studio/StudioColorScheme.h"

#include <QStringList>

namespace fernholm {

namespace {

const QString settingsFlag = QStringLiteral("--blink-settings=");
const QString schemeSetting = QStringLiteral("preferredColorScheme=");

// The engine's own numbering of the preference: dark 0, light 1.
QString schemeValue(ColorScheme scheme) {
    return scheme == ColorScheme::dark ? QStringLiteral("0") : QStringLiteral("1");
}

} // namespace

QString flagsPreferring(const QString& flags, ColorScheme scheme) {
    const QString preference = schemeSetting + schemeValue(scheme);
    // Split as the engine splits them; a second --blink-settings would replace the first whole.
    QStringList words = flags.split(u' ', Qt::SkipEmptyParts);
    bool merged = false;
    for (QString& word : words) {
        if (!word.startsWith(settingsFlag)) {
            continue;
        }
        QStringList settings = word.mid(settingsFlag.size()).split(u',', Qt::SkipEmptyParts);
        settings.removeIf([](const QString& setting) { return setting.startsWith(schemeSetting); });
        settings << preference;
        word = settingsFlag + settings.join(u',');
        merged = true;
    }
    if (!merged) {
        words << settingsFlag + preference;
    }
    return words.join(u' ');
}

} // namespace fernholm

/*
 * Keeps one application-wide colour scheme, worked out by resolveColorScheme from the setting, the
 * portal value and the palette's window colour, and worked out again whenever one of these
 * changes. A new scheme repaints top-level windows and emits schemeChanged(). The scheme of a
 * single widget comes from dynamic properties on it and its ancestors: schemeOf walks up to the
 * window, a forced mark ends the walk and each opposite mark passed on the way turns the result
 * over.
 */
#include "FernholmApp/theme/Appearance.h"

#include "FernholmKit/platform/ColorSchemePortal.h"

#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QPalette>
#include <QVariant>
#include <QWidget>

namespace fernholm {

namespace {

// Holds the text "dark" or "light"; an invalid QVariant removes the property.
constexpr const char* forcedProperty = "fernholmColorScheme";
// Holds true while set; an invalid QVariant removes it, so it then drops out of
// dynamicPropertyNames().
constexpr const char* oppositeProperty = "fernholmOppositeScheme";

ColorScheme opposite(ColorScheme scheme) {
    return scheme == ColorScheme::dark ? ColorScheme::light : ColorScheme::dark;
}

QColor paletteWindow() {
    return QGuiApplication::palette().color(QPalette::Active, QPalette::Window);
}

} // namespace

ColorScheme resolveColorScheme(const QString& appAppearance, std::optional<uint> portalScheme,
                               const QColor& paletteWindow) {
    if (appAppearance == QLatin1String("light")) {
        return ColorScheme::light;
    }
    if (appAppearance == QLatin1String("dark")) {
        return ColorScheme::dark;
    }
    // An empty optional compares unequal to both 1 and 2, so with no portal the palette decides.
    if (portalScheme == 1u) {
        return ColorScheme::dark;
    }
    if (portalScheme == 2u) {
        return ColorScheme::light;
    }
    // For example, portal value 0 and a window colour of (32, 32, 32), lightness 32, give dark.
    return paletteWindow.lightness() < 128 ? ColorScheme::dark : ColorScheme::light;
}

Appearance& Appearance::instance() {
    // A QPointer, so once the application object has deleted the instance, the next call makes a
    // new one.
    static QPointer<Appearance> shared;
    if (!shared) {
        shared = new Appearance(QCoreApplication::instance());
    }
    return *shared;
}

Appearance::Appearance(QObject* parent) : QObject(parent) {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->installEventFilter(this); // follows palette changes for the last fallback
    }
    // The setting is still empty and no portal is known here, so the palette decides. Nothing is
    // emitted.
    m_scheme = resolveColorScheme(m_appAppearance, m_portalScheme, paletteWindow());
}

void Appearance::setAppAppearance(const QString& setting) {
    m_appAppearance = setting;
    reevaluate();
}

void Appearance::setPortalScheme(std::optional<uint> value) {
    m_portalScheme = value;
    reevaluate();
}

void Appearance::follow(ColorSchemeSource* source) {
    // Cut first, so a source that is let go no longer changes the portal value.
    disconnect(m_sourceConnection);
    m_source = source;
    if (!source) {
        return;
    }
    // Reads through the QPointer: if the source has been deleted, the portal value becomes empty
    // and the palette decides.
    m_sourceConnection = connect(source, &ColorSchemeSource::colorSchemeChanged, this,
                                 [this] { setPortalScheme(m_source ? m_source->colorScheme() : std::nullopt); });
    setPortalScheme(source->colorScheme());
}

void Appearance::followDesktop() {
    if (!m_desktop) {
        m_desktop = new ColorSchemePortal(QDBusConnection::sessionBus(), this);
    }
    follow(m_desktop);
}

bool Appearance::eventFilter(QObject* watched, QEvent* event) {
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange) {
        reevaluate();
    }
    return QObject::eventFilter(watched, event);
}

void Appearance::reevaluate() {
    const ColorScheme next = resolveColorScheme(m_appAppearance, m_portalScheme, paletteWindow());
    // When the inputs change but the scheme does not (a "dark" setting while the portal flips),
    // nothing is repainted or emitted.
    if (next == m_scheme) {
        return;
    }
    m_scheme = next;
    // Only a QApplication has widgets to repaint; a bare QGuiApplication just gets the signal.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            window->update();
        }
    }
    Q_EMIT schemeChanged();
}

ColorScheme Appearance::schemeOf(const QWidget* widget) {
    // Every paint asks this of each widget up to the window. The marks are dynamic properties:
    // asking for one by name would first search the class's declared properties (QWidget alone
    // has dozens) by comparing names, so the few dynamic names a widget holds are looked at
    // first.
    bool flipped = false;
    // For example, a widget inside A (marked opposite), which is inside B (forced dark): at A the
    // result is turned over, at B it is dark, so the widget draws light. On a single widget the
    // forced mark is read before its own opposite mark.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QList<QByteArray> names = w->dynamicPropertyNames();
        if (names.contains(forcedProperty)) {
            if (const auto scheme = forced(w)) {
                return flipped ? opposite(*scheme) : *scheme;
            }
        }
        if (names.contains(oppositeProperty) && w->property(oppositeProperty).toBool()) {
            flipped = !flipped;
        }
    }
    // With no forced ancestor an even number of opposite marks cancel out.
    return flipped ? opposite(instance().scheme()) : instance().scheme();
}

void Appearance::forceOpposite(QWidget* root, bool opposite) {
    if (!root) {
        return;
    }
    root->setProperty(oppositeProperty, opposite ? QVariant(true) : QVariant());
    root->update();
}

bool Appearance::isOpposite(const QWidget* widget) {
    // The names are looked at first for the same reason as in schemeOf.
    return widget && widget->dynamicPropertyNames().contains(oppositeProperty) &&
           widget->property(oppositeProperty).toBool();
}

void Appearance::force(QWidget* root, std::optional<ColorScheme> scheme) {
    if (!root) {
        return;
    }
    if (!scheme) {
        root->setProperty(forcedProperty, QVariant());
    } else {
        root->setProperty(forcedProperty,
                          *scheme == ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light"));
    }
    root->update();
}

std::optional<ColorScheme> Appearance::forced(const QWidget* widget) {
    if (!widget || !widget->dynamicPropertyNames().contains(forcedProperty)) {
        return std::nullopt;
    }
    const QVariant value = widget->property(forcedProperty);
    if (!value.isValid()) {
        return std::nullopt;
    }
    // Any stored text other than "dark" reads as light.
    return value.toString() == QLatin1String("dark") ? ColorScheme::dark : ColorScheme::light;
}

} // namespace fernholm

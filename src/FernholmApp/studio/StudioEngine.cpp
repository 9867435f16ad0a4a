/*
 * Starts the web engine once, setting its colour preference and Qt's rendering choices in the
 * environment only around the start call; each Setting restores its variable when it goes out of
 * scope.
 */
#include "FernholmApp/studio/StudioEngine.h"

#include "FernholmApp/studio/StudioColorScheme.h"

#include <QByteArray>
#include <QQuickWindow>

#include <optional>

namespace fernholm {

namespace {

// An environment variable set for as long as this lives, then as it was.
class Setting {
public:
    // Keeps whether the variable was set, so an unset variable is unset again rather than left
    // empty.
    Setting(const char* name, const QByteArray& value)
        : m_name(name),
          m_was(qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt) {
        qputenv(name, value);
    }
    ~Setting() {
        if (m_was) {
            qputenv(m_name, *m_was);
        } else {
            qunsetenv(m_name);
        }
    }
    Setting(const Setting&) = delete;
    Setting& operator=(const Setting&) = delete;

private:
    const char* m_name;
    std::optional<QByteArray> m_was;
};

} // namespace

ColorScheme startEngine(ColorScheme scheme, const std::function<void()>& start) {
    // Holds the first call's scheme; later calls answer it without running start.
    static std::optional<ColorScheme> started;
    if (started) {
        return *started;
    }
    started = scheme;
    const char* const flags = "QTWEBENGINE_CHROMIUM_FLAGS";
    const Setting preference(flags, flagsPreferring(qEnvironmentVariable(flags), scheme).toLocal8Bit());
    const char* const openGL = "QT_XCB_GL_INTEGRATION";
    std::optional<Setting> noOpenGL;
    // A value already in the environment is left alone.
    if (!qEnvironmentVariableIsSet(openGL)) {
        noOpenGL.emplace(openGL, "none");
    }
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    start();
    return scheme;
}

} // namespace fernholm

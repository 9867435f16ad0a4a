/*
 * Keeps the program's login item as a desktop entry file. entryPath() finds the file from the
 * stored environment. state() reads the file back with GLib's key-file parser and looks up its
 * Exec program. entryWrite() builds the closures that write or remove the file, and
 * registerItem(), unregisterItem() and change() hand them to the WriteBehind. The program path
 * goes into the file through execValue() and comes back through execArguments(), which undoes that
 * quoting and percent-doubling, so state() looks up the path that was written.
 */
#include "FernholmKit/platform/XdgAutostart.h"

#include "FernholmKit/async/WriteBehind.h"
#include "FernholmKit/platform/FileWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <glib.h>

namespace fernholm {

const QString XdgAutostartItem::fileName = QStringLiteral("com.orvendale.tarvine.desktop");

namespace {

// Named both when reading (readEntry) and in the literal header that writeEntry writes; the two
// must stay the same.
const char* const entryGroup = "Desktop Entry";

// The file format's escapes of a string value: backslash, line breaks, tabs, and a space in front.
QString escapedValue(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        switch (c.unicode()) {
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        case u' ':
            // Only a space at the front is escaped, because a reader drops blanks right after '=';
            // inner spaces stay. Example: a value starting " a" is written "\sa", and each
            // backslash becomes two.
            out += i == 0 ? QStringLiteral("\\s") : QStringLiteral(" ");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Everything the state depends on, read with the desktop's own key-file parser.
struct ReadEntry {
    // False when the file is missing, will not parse or lacks the Desktop Entry group; the other
    // fields then keep their defaults.
    bool readable = false;
    bool hidden = false;
    // True by default, so an entry without the switch key counts as switched on.
    bool switchedOn = true;
    std::optional<QString> exec;
};

ReadEntry readEntry(const QString& path) {
    ReadEntry entry;
    // Freed at the end on every path; nothing in between returns early.
    GKeyFile* file = g_key_file_new();
    const QByteArray encoded = QFile::encodeName(path);
    if (g_key_file_load_from_file(file, encoded.constData(), G_KEY_FILE_NONE, nullptr) &&
        g_key_file_has_group(file, entryGroup)) {
        entry.readable = true;
        // Anything but a Boolean true leaves an entry visible (an error reads as false) ...
        entry.hidden = g_key_file_get_boolean(file, entryGroup, "Hidden", nullptr);
        // ... while a session starts a switched entry only when the switch reads as true.
        if (g_key_file_has_key(file, entryGroup, "X-GNOME-Autostart-enabled", nullptr)) {
            // A switch key that is present but not a Boolean reads as false, so the entry counts
            // as off.
            entry.switchedOn = g_key_file_get_boolean(file, entryGroup, "X-GNOME-Autostart-enabled", nullptr);
        }
        // The returned copy is owned here and released with g_free; it is null when the key is
        // absent.
        if (gchar* exec = g_key_file_get_string(file, entryGroup, "Exec", nullptr)) {
            entry.exec = QString::fromUtf8(exec);
            g_free(exec);
        }
    }
    g_key_file_free(file);
    return entry;
}

// Writes the entry whole (creating the folder), replacing whatever entry was there.
std::optional<QString> writeEntry(const QString& path, const QString& program) {
    // When this fails, writing the file below fails too and says why.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Exec goes through execValue, so a path with spaces, quotes or '%' reads back as one
    // argument; the switch is written as true so readEntry sees the entry as on.
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Tarvine\n"
                                         "Exec=%1\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(XdgAutostartItem::execValue(program));
    return writeWholeFile(path, entry.toUtf8());
}

} // namespace

// Members initialise in declaration order and m_writes comes last, so entryPath() already sees
// m_env when it names the write.
XdgAutostartItem::XdgAutostartItem(QMap<QString, QString> env, QString program)
    : m_env(std::move(env)), m_program(std::move(program)),
      m_writes(std::make_unique<WriteBehind>(QStringLiteral("the autostart entry %1").arg(entryPath()))) {}

XdgAutostartItem::XdgAutostartItem(XdgAutostartItem&&) noexcept = default;

XdgAutostartItem::~XdgAutostartItem() = default;

std::unique_ptr<XdgAutostartItem> XdgAutostartItem::forThisProgram() {
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    QMap<QString, QString> env;
    for (const QString& name : system.keys()) {
        env.insert(name, system.value(name));
    }
    const QString image = env.value(QStringLiteral("APPIMAGE"));
    // Example: APPIMAGE=/home/u/Tarvine.AppImage makes that file the program; when it is unset or
    // empty, the running executable is used.
    return std::make_unique<XdgAutostartItem>(env, image.isEmpty() ? QCoreApplication::applicationFilePath() : image);
}

QString XdgAutostartItem::entryPath() const {
    QString config = m_env.value(QStringLiteral("XDG_CONFIG_HOME"));
    // A relative XDG_CONFIG_HOME is invalid and to be ignored.
    if (config.isEmpty() || QDir::isRelativePath(config)) {
        const QString home = m_env.value(QStringLiteral("HOME"));
        config = QDir(home.isEmpty() ? QDir::homePath() : home).filePath(QStringLiteral(".config"));
    }
    // Example: with XDG_CONFIG_HOME unset and HOME=/home/u this gives /home/u/.config/autostart/
    // followed by fileName; an empty HOME falls back to Qt's home path.
    return QDir(config).filePath(QStringLiteral("autostart/") + fileName);
}

LoginItemState XdgAutostartItem::state() const {
    const ReadEntry entry = readEntry(entryPath());
    // Checked before Exec, so a hidden or switched-off entry is notRegistered even when its
    // program is gone.
    if (!entry.readable || entry.hidden || !entry.switchedOn) {
        return LoginItemState::notRegistered;
    }
    const std::optional<QStringList> arguments = entry.exec ? execArguments(*entry.exec) : std::nullopt;
    // An open quote, an empty Exec and a program not found all read as notFound.
    if (!arguments || arguments->isEmpty() || !programExists(arguments->first())) {
        return LoginItemState::notFound;
    }
    return LoginItemState::enabled;
}

bool XdgAutostartItem::programExists(const QString& program) const {
    const auto isProgram = [](const QString& path) {
        const QFileInfo info(path);
        return info.isFile() && info.isExecutable();
    };
    if (QDir::isAbsolutePath(program)) {
        return isProgram(program);
    }
    // Only a bare name is searched for, and in m_env's PATH rather than the live process's.
    if (program.contains(u'/')) {
        return false; // a relative path means nothing to a session
    }
    // Empty entries are skipped: PATH=/usr/bin::/bin checks /usr/bin/name and /bin/name, and no
    // PATH at all gives false.
    const QStringList folders = m_env.value(QStringLiteral("PATH")).split(u':', Qt::SkipEmptyParts);
    return std::any_of(folders.cbegin(), folders.cend(),
                       [&](const QString& folder) { return isProgram(QDir(folder).filePath(program)); });
}

WriteBehind::Write XdgAutostartItem::entryWrite(bool on) const {
    if (on) {
        // Path and program are captured by value, so the closure does not touch this item when the
        // WriteBehind runs it.
        return [path = entryPath(), program = m_program] {
            return writeEntry(path, program);
        };
    }
    return [path = entryPath()] {
        return removeFile(path);
    };
}

std::optional<QString> XdgAutostartItem::registerItem() {
    return m_writes->writeNow(entryWrite(true));
}

std::optional<QString> XdgAutostartItem::unregisterItem() {
    return m_writes->writeNow(entryWrite(false));
}

QCoro::Task<std::optional<QString>> XdgAutostartItem::change(bool on) {
    return m_writes->want(entryWrite(on));
}

QString XdgAutostartItem::execValue(const QString& program) {
    QString quoted = QStringLiteral("\"");
    for (const QChar c : program) {
        // These four are the characters a backslash escapes inside Exec's double quotes;
        // execArguments undoes exactly these.
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') {
            quoted += u'\\';
            quoted += c;
        } else if (c == u'%') {
            quoted += QLatin1String("%%");
        } else {
            quoted += c;
        }
    }
    quoted += u'"';
    // Example: /opt/my$app becomes "/opt/my\$app", then escapedValue doubles the backslash for the
    // file and the key-file reader halves it again. The opening quote means no \s is ever added.
    return escapedValue(quoted);
}

std::optional<QStringList> XdgAutostartItem::execArguments(const QString& exec) {
    QStringList arguments;
    qsizetype i = 0;
    const qsizetype n = exec.size();
    while (i < n) {
        if (exec.at(i) == u' ' || exec.at(i) == u'\t') {
            ++i;
            continue;
        }
        QString argument;
        if (exec.at(i) == u'"') {
            ++i;
            bool closed = false;
            while (i < n) {
                const QChar c = exec.at(i++);
                if (c == u'"') {
                    closed = true;
                    break;
                }
                // Inside quotes a backslash escapes only those four characters; before anything
                // else it is kept as written.
                if (c == u'\\' && i < n &&
                    (exec.at(i) == u'"' || exec.at(i) == u'`' || exec.at(i) == u'$' || exec.at(i) == u'\\')) {
                    argument += exec.at(i++);
                } else {
                    argument += c;
                }
            }
            if (!closed) {
                // An unterminated quote makes the whole value unreadable, not just that argument.
                return std::nullopt;
            }
        } else {
            while (i < n && exec.at(i) != u' ' && exec.at(i) != u'\t') {
                argument += exec.at(i++);
            }
        }
        // Field codes come after the quoting: "%%" is a percent sign, the others stand for files
        // and addresses that a login never passes.
        QString expanded;
        for (qsizetype j = 0; j < argument.size(); ++j) {
            // '%%' yields '%', any other '%x' is dropped together with its letter, and a '%' at
            // the very end is kept. Example: --file=%f becomes --file=.
            if (argument.at(j) == u'%' && j + 1 < argument.size()) {
                if (argument.at(j + 1) == u'%') {
                    expanded += u'%';
                }
                ++j;
            } else {
                expanded += argument.at(j);
            }
        }
        // A lone %U expands to nothing and is skipped. A quoted empty argument ("") leaves
        // argument empty as well, so it is kept as an empty string.
        if (expanded.isEmpty() && !argument.isEmpty()) {
            continue; // a field code on its own is dropped with its argument
        }
        arguments.append(expanded);
    }
    return arguments;
}

} // namespace fernholm

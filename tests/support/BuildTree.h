#pragma once

// Where a test program finds the files of the checkout (fixtures, resources, helper scripts) and of
// the build tree it was built in (the program, the stand-in gateway, the screenshots folder).
//
// The build names those files relative to the two roots (FERNHOLM_RESOURCES is "resources",
// FERNHOLM_FAKE_GATEWAY is "tests/fakegateway/fake_gateway"), and they are joined here at run time:
// an absolute path compiled into an object would make every clone compile its own, and the
// compiler cache a clean clone's CI shares with the developer's tree would never hit.

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace fernholm::test {

namespace detail {

[[noreturn]] inline void notInABuildTree(const QString& why) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()),
                 qPrintable(why));
    std::abort();
}

// The folder CMake configured: the nearest one above this program that holds CMakeCache.txt.
inline QString findBuildRoot() {
    QString folder = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
    while (!QFileInfo::exists(folder + QStringLiteral("/CMakeCache.txt"))) {
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder) {
            notInABuildTree(QStringLiteral("no CMakeCache.txt above this program: run it from the build tree it "
                                           "was built in"));
        }
        folder = parent;
    }
    return folder;
}

// The checkout that tree was configured from, as its cache records it.
inline QString findSourceRoot(const QString& buildRoot) {
    QFile cache(buildRoot + QStringLiteral("/CMakeCache.txt"));
    if (!cache.open(QIODevice::ReadOnly)) {
        notInABuildTree(cache.fileName() + QStringLiteral(": ") + cache.errorString());
    }
    const QByteArray key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
    while (!cache.atEnd()) {
        const QByteArray line = cache.readLine().trimmed();
        if (line.startsWith(key)) {
            return QString::fromUtf8(line.mid(key.size()));
        }
    }
    notInABuildTree(cache.fileName() + QStringLiteral(" names no source folder"));
}

} // namespace detail

inline const QString& buildRoot() {
    static const QString root = detail::findBuildRoot();
    return root;
}

inline const QString& sourceRoot() {
    static const QString root = detail::findSourceRoot(buildRoot());
    return root;
}

// `relative` (a path the build names relative to the checkout) in this checkout.
inline QString inSource(const char* relative) {
    return sourceRoot() + u'/' + QString::fromUtf8(relative);
}

// `relative` (a path the build names relative to its tree) in this build tree.
inline QString inBuild(const char* relative) {
    return buildRoot() + u'/' + QString::fromUtf8(relative);
}

} // namespace fernholm::test

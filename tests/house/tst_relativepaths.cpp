// Checks that no compile definition in the build names a path of the checkout or of the build tree:
// such a path differs in every clone, so each clone would compile those objects again instead of
// finding them in the compiler cache the developer's build filled. Paths are written relative to
// the checkout or the build tree and joined at run time (tests/support/BuildTree.h).

#include "support/BuildTree.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {

// The definitions in `cmake` (the text of a CMakeLists.txt or .cmake file) whose value holds an
// absolute path of the checkout or the build tree, each as its line number and text.
QStringList absoluteDefinitions(const QString& cmake) {
    // From `target_compile_definitions(` or `add_compile_definitions(` to its closing parenthesis.
    static const QRegularExpression call(
        QStringLiteral(R"((?:target|add)_compile_definitions\s*\(([^()]|\([^()]*\))*\))"));
    // A folder variable, or a target's file not made relative to the tree.
    static const QRegularExpression absolute(
        QStringLiteral(R"(\$\{CMAKE_(CURRENT_)?(SOURCE|BINARY|LIST)_DIR\}|\$\{PROJECT_(SOURCE|BINARY)_DIR\}|)"
                       R"(\$<TARGET_FILE(_DIR)?:[^>]*>)"));
    QStringList found;
    for (auto it = call.globalMatch(cmake); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        QString text = match.captured(0);
        // `$<PATH:RELATIVE_PATH,$<TARGET_FILE:t>,${CMAKE_BINARY_DIR}>` is the relative form.
        static const QRegularExpression relative(QStringLiteral(R"(\$<PATH:RELATIVE_PATH,[^,]*,[^>]*>)"));
        text.remove(relative);
        if (text.contains(absolute)) {
            const int line = int(cmake.left(match.capturedStart()).count(u'\n')) + 1;
            found << QStringLiteral("%1: %2").arg(line).arg(match.captured(0).simplified());
        }
    }
    return found;
}

} // namespace

class RelativePathsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void findsAbsoluteDefinitions_data() {
        QTest::addColumn<QString>("cmake");
        QTest::addColumn<int>("found");
        QTest::newRow("a path in the checkout")
            << R"(target_compile_definitions(tst_x PRIVATE FERNHOLM_RESOURCES="${CMAKE_SOURCE_DIR}/resources"))" << 1;
        QTest::newRow("a folder beside the file, across lines")
            << "target_compile_definitions(tst_x PRIVATE\n    FERNHOLM_DRIVER=\"${CMAKE_CURRENT_SOURCE_DIR}/drive.py\"\n"
               "    FERNHOLM_VERSION=\"${PROJECT_VERSION}\")"
            << 1;
        QTest::newRow("a built program")
            << R"(target_compile_definitions(tst_x PRIVATE FERNHOLM_PROGRAM="$<TARGET_FILE:tarvine>"))" << 1;
        QTest::newRow("the build tree, for the whole folder")
            << R"(add_compile_definitions(FERNHOLM_BUILD="${CMAKE_BINARY_DIR}"))" << 1;
        QTest::newRow("a built program, relative to the tree")
            << R"(target_compile_definitions(tst_x PRIVATE FERNHOLM_PROGRAM="$<PATH:RELATIVE_PATH,$<TARGET_FILE:tarvine>,${CMAKE_BINARY_DIR}>"))"
            << 0;
        QTest::newRow("paths relative to the checkout, and a Polish word in a value")
            << "target_compile_definitions(tst_x PRIVATE FERNHOLM_RESOURCES=\"resources\" GREETING=\"Zażółć\")" << 0;
        QTest::newRow("a folder variable outside any definition")
            << "set(dunst_icons ${CMAKE_BINARY_DIR}/packaging/icons)\ntarget_compile_definitions(t PRIVATE A=\"b\")"
            << 0;
        QTest::newRow("two calls, the second absolute")
            << "target_compile_definitions(a PRIVATE X=\"x\")\n\ntarget_compile_definitions(b PRIVATE "
               "Y=\"${CMAKE_SOURCE_DIR}/y\")"
            << 1;
    }
    void findsAbsoluteDefinitions() {
        QFETCH(QString, cmake);
        QFETCH(int, found);
        QCOMPARE(absoluteDefinitions(cmake).size(), found);
    }

    // Every CMake file of the checkout, the build's helpers and the tests' among them.
    void noDefinitionNamesATreePath() {
        const QString root = fernholm::test::sourceRoot();
        QStringList problems;
        int files = 0;
        for (const QString& folder : {QStringLiteral("src"), QStringLiteral("tests"), QStringLiteral("bench"),
                                      QStringLiteral("cmake"), QStringLiteral("packaging")}) {
            QDirIterator it(root + u'/' + folder, {QStringLiteral("CMakeLists.txt"), QStringLiteral("*.cmake")},
                            QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile file(it.next());
                QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName() + file.errorString()));
                ++files;
                for (const QString& problem : absoluteDefinitions(QString::fromUtf8(file.readAll()))) {
                    problems << file.fileName().mid(root.size() + 1) + u':' + problem;
                }
            }
        }
        QFile top(root + QStringLiteral("/CMakeLists.txt"));
        QVERIFY2(top.open(QIODevice::ReadOnly), qPrintable(top.errorString()));
        for (const QString& problem : absoluteDefinitions(QString::fromUtf8(top.readAll()))) {
            problems << QStringLiteral("CMakeLists.txt:") + problem;
        }
        QVERIFY2(files > 50, qPrintable(QStringLiteral("only %1 CMake files under %2").arg(files).arg(root)));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(RelativePathsTest)
#include "tst_relativepaths.moc"

/*
 * Checks how the sidecar's runtime is found from an environment, an optional resource folder, the
 * executable's path and the current folder, and how the data, cache and installed resource folders
 * are named. An executable sidecar in the resource folder gives the embedded runtime. A resource
 * folder inside an .app bundle without one gives nothing; any other falls through to a checkout.
 * The checkout lookup tries TARVINE_REPO, then FERNHOLM_REPO, then a walk up from the executable,
 * then from the current folder, for .venv/bin/python. Each test lays files out in a fresh
 * temporary root.
 */
#include "FernholmKit/platform/AppDataFolder.h"
#include "FernholmKit/platform/Installation.h"
#include "FernholmKit/supervision/SidecarProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace fernholm;

namespace {

// "@" in a path or value stands for the temporary root.
struct Expected {
    // Only kind, python and workingDir come from the table; args and extraEnv are checked by kind
    // in resolveRuntime.
    RuntimeKind kind;
    QString python;
    QString workingDir;
};

} // namespace

Q_DECLARE_METATYPE(Expected)

class RuntimeLookupTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_temp;

    // The path is taken by value so replace can edit the copy; an empty string stays empty, which
    // is how rows say no executable path or no current folder.
    QString at(QString path) const { return path.replace(QLatin1Char('@'), m_temp->path()); }

    // Entries "x:path" (an executable file), "f:path" (a plain file) and "d:path" (a folder).
    void lay(const QStringList& layout) const {
        for (const QString& entry : layout) {
            // mid(2) drops the two-character kind prefix, so "x:w/.venv/bin/python" lays
            // w/.venv/bin/python under the root.
            const QString path = QDir(m_temp->path()).filePath(entry.mid(2));
            if (entry.startsWith(QLatin1String("d:"))) {
                QVERIFY(QDir().mkpath(path));
                continue;
            }
            // Parent folders are made first, since opening a file for writing does not create
            // them.
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Every file gets the same contents, so "x:" and "f:" entries differ only in the
            // permission bits set below.
            file.write("#!/bin/sh\n");
            file.close();
            const QFile::Permissions read = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
            const QFile::Permissions exec = QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
            QVERIFY(file.setPermissions(entry.startsWith(QLatin1String("x:")) ? read | exec : read));
        }
    }

    // Only values are resolved, not keys; values such as "repo" or "../repo" hold no "@" and stay
    // relative, as the relative rows need.
    Environment env(const Environment& pattern) const {
        Environment filled;
        for (auto it = pattern.cbegin(); it != pattern.cend(); ++it) {
            filled.insert(it.key(), at(it.value()));
        }
        return filled;
    }

private Q_SLOTS:
    // Runs before each test function and each data row, so every row starts from an empty root;
    // replacing the pointer deletes the previous QTemporaryDir and its folder.
    void init() {
        m_temp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_temp->isValid());
    }

    void resolveRuntime_data() {
        QTest::addColumn<QStringList>("layout");
        QTest::addColumn<Environment>("environment");
        QTest::addColumn<QString>("resources"); // empty: none given
        QTest::addColumn<QString>("binary");
        QTest::addColumn<QString>("cwd");
        QTest::addColumn<std::optional<Expected>>("expected");

        // Kept with "@" like every other path in the table; resolveRuntime resolves it through
        // at().
        const QString bundle = "@/Tarvine.app/Contents/Resources";
        const Environment xdg{{"XDG_DATA_HOME", "@/xdg"}};
        const auto none = std::optional<Expected>();
        // A checkout runs its venv's python from the checkout root itself.
        const auto checkout = [](const QString& root) {
            return std::optional(Expected{RuntimeKind::repoVenv, root + "/.venv/bin/python", root});
        };

        // The embedded sidecar runs in the app's data folder, taken from XDG_DATA_HOME, not in the
        // bundle.
        QTest::newRow("bundle with its sidecar")
            << QStringList{"x:Tarvine.app/Contents/Resources/sidecar/sidecar"} << xdg << bundle << ""
            << "" << std::optional(Expected{RuntimeKind::embedded, bundle + "/sidecar/sidecar", "@/xdg/Tarvine"});
        // TARVINE_REPO and an executable venv are both present, yet a bundle that lacks its
        // sidecar yields no runtime.
        QTest::newRow("bundle without sidecar never falls back")
            << QStringList{"d:Tarvine.app/Contents/Resources", "x:repo/.venv/bin/python"}
            << Environment{{"TARVINE_REPO", "@/repo"}} << bundle << "@/repo/bin/x"
            << "@/repo" << none;
        // A sidecar without execute bits counts as missing, and the bundle still blocks the
        // checkout lookup.
        QTest::newRow("bundle with a sidecar that is not executable")
            << QStringList{"f:Tarvine.app/Contents/Resources/sidecar/sidecar"} << Environment{{"TARVINE_REPO", "@/r"}}
            << bundle << ""
            << "" << none;
        QTest::newRow("installed folder with its sidecar")
            << QStringList{"x:share/tarvine/sidecar/sidecar"} << xdg << "@/share/tarvine"
            << ""
            << "" << std::optional(Expected{RuntimeKind::embedded, "@/share/tarvine/sidecar/sidecar", "@/xdg/Tarvine"});
        // A resource folder outside a bundle is not final: with no sidecar the lookup goes on to
        // the checkout.
        QTest::newRow("other folder without sidecar falls through")
            << QStringList{"d:share/tarvine"} << Environment{{"TARVINE_REPO", "@/repo"}} << "@/share/tarvine"
            << ""
            << "" << checkout("@/repo");
        QTest::newRow("other folder with a plain-file sidecar falls through")
            << QStringList{"f:share/tarvine/sidecar/sidecar", "x:w/.venv/bin/python"} << Environment{}
            << "@/share/tarvine"
            << "@/w/bin/tarvine"
            << "" << checkout("@/w");
        QTest::newRow("other folder, no checkout")
            << QStringList{"d:share/tarvine"} << Environment{} << "@/share/tarvine"
            << ""
            << "" << none;
        // TARVINE_REPO wins although the walk up from @/w/bin would find @/w, and @/a has no venv
        // laid out: a named checkout is taken without checking for its python.
        QTest::newRow("TARVINE_REPO beats FERNHOLM_REPO")
            << QStringList{"x:w/.venv/bin/python"} << Environment{{"TARVINE_REPO", "@/a"}, {"FERNHOLM_REPO", "@/b"}}
            << ""
            << "@/w/bin/tarvine"
            << "@/w" << checkout("@/a");
        // FERNHOLM_REPO is likewise taken over the walk-up, whether or not @/b holds a venv.
        QTest::newRow("FERNHOLM_REPO beats the walk-up, venv or not")
            << QStringList{"x:w/.venv/bin/python"} << Environment{{"FERNHOLM_REPO", "@/b"}} << ""
            << "@/w/bin/tarvine"
            << "@/w" << checkout("@/b");
        // Against the current folder, which the child's working folder would otherwise replace.
        QTest::newRow("relative TARVINE_REPO") << QStringList{"d:c"} << Environment{{"TARVINE_REPO", "repo"}} << ""
                                               << "@/w/bin/tarvine"
                                               << "@/c" << checkout("@/c/repo");
        // "../repo" from @/c/sub gives @/c/repo; both sides are cleaned before comparing, so an
        // uncleaned result passes too.
        QTest::newRow("relative FERNHOLM_REPO")
            << QStringList{"d:c/sub"} << Environment{{"FERNHOLM_REPO", "../repo"}} << ""
            << ""
            << "@/c/sub" << checkout("@/c/repo");
        // Set but empty still takes first place: python and the working folder stay relative, and
        // the venv laid out in @/w is not used.
        QTest::newRow("TARVINE_REPO empty still counts")
            << QStringList{"x:w/.venv/bin/python"} << Environment{{"TARVINE_REPO", ""}} << ""
            << "@/w/bin/tarvine"
            << "" << std::optional(Expected{RuntimeKind::repoVenv, ".venv/bin/python", ""});
        // Both walks would find a venv; the one above the executable wins, reached from
        // @/w/build/bin via @/w/build.
        QTest::newRow("walk-up from the executable")
            << QStringList{"x:w/.venv/bin/python", "x:c/.venv/bin/python"} << Environment{} << ""
            << "@/w/build/bin/tarvine"
            << "@/c/src" << checkout("@/w");
        QTest::newRow("walk-up from the current folder")
            << QStringList{"x:c/.venv/bin/python", "d:c/src"} << Environment{} << ""
            << "@/other/tarvine"
            << "@/c/src" << checkout("@/c");
        // A python file without execute bits does not count, and the walk up from @/w/src finds
        // nothing else.
        QTest::newRow("python that is not executable is ignored")
            << QStringList{"f:w/.venv/bin/python", "d:w/src"} << Environment{} << ""
            << "@/w/bin/tarvine"
            << "@/w/src" << none;
        QTest::newRow("python that is a folder is ignored")
            << QStringList{"d:w/.venv/bin/python"} << Environment{} << ""
            << "@/w/bin/tarvine"
            << "" << none;
        // The executable's folder and the current folder are both the bare root, and no venv is
        // there.
        QTest::newRow("nothing anywhere") << QStringList{} << Environment{} << ""
                                          << "@/bin/tarvine"
                                          << "@" << none;
        // Empty executable path and current folder give the walk no start, so no runtime is found.
        QTest::newRow("no executable path, no current folder") << QStringList{} << Environment{} << ""
                                                               << ""
                                                               << "" << none;
    }
    void resolveRuntime() {
        QFETCH(QStringList, layout);
        QFETCH(Environment, environment);
        QFETCH(QString, resources);
        QFETCH(QString, binary);
        QFETCH(QString, cwd);
        QFETCH(std::optional<Expected>, expected);
        lay(layout);

        // An empty resources column becomes nullopt, not an empty path, so no row passes a
        // resource folder of "".
        const auto runtime = SidecarProcess::resolveRuntime(
            env(environment), resources.isEmpty() ? std::nullopt : std::optional(at(resources)), at(binary), at(cwd));
        // Presence is compared first; the members are read only when a runtime is expected, and a
        // failed QCOMPARE returns before any of them is touched.
        QCOMPARE(runtime.has_value(), expected.has_value());
        if (!expected) {
            return;
        }
        QCOMPARE(runtime->kind, expected->kind);
        // Both sides go through cleanPath, so ".." segments and doubled slashes do not decide the
        // comparison.
        QCOMPARE(QDir::cleanPath(runtime->python), QDir::cleanPath(at(expected->python)));
        QCOMPARE(QDir::cleanPath(runtime->workingDir), QDir::cleanPath(at(expected->workingDir)));
        // A checkout starts the package as a module with no extra environment; the embedded
        // sidecar gets no arguments, and its environment is checked in the next test.
        if (expected->kind == RuntimeKind::repoVenv) {
            QCOMPARE(runtime->args, QStringList({"-m", "fernholm.app"}));
            QVERIFY(runtime->extraEnv.isEmpty());
        } else {
            QVERIFY(runtime->args.isEmpty());
        }
    }

    void embeddedRuntimeHasItsExtrasAndDataFolder() {
        lay({"x:share/tarvine/sidecar/sidecar"});
        const QString resources = at("@/share/tarvine");
        // With the executable path and current folder empty, only the resource folder can supply
        // the runtime.
        const auto runtime = SidecarProcess::resolveRuntime(env({{"XDG_DATA_HOME", "@/xdg"}}), resources, "", "");
        QVERIFY(runtime);
        // Model settings point into the resource folder; the vault store and detail log go into a
        // transient folder under the data folder.
        const Environment expected{
            {"TARVINE_MMBERT_DIR", resources + "/models/mmbert-fp32"},
            {"TARVINE_MMBERT_THRESHOLD", "0.35"},
            {"TARVINE_VAULT_STORE", at("@/xdg/Tarvine/transient/_vault_store.json")},
            {"TARVINE_DETAIL_LOG", at("@/xdg/Tarvine/transient/_detail.jsonl")},
        };
        QCOMPARE(runtime->extraEnv, expected);
        // Named, not made: the model makes it off the GUI thread with its backup marks.
        QVERIFY(!QFileInfo::exists(at("@/xdg/Tarvine")));
    }

    void dataFolder_data() {
        QTest::addColumn<Environment>("environment");
        QTest::addColumn<QString>("expected"); // "~" stands for the temporary folder of the system
        QTest::newRow("XDG data home") << Environment{{"XDG_DATA_HOME", "/x/data"}, {"HOME", "/h"}}
                                       << "/x/data/Tarvine";
        QTest::newRow("home") << Environment{{"HOME", "/h"}} << "/h/.local/share/Tarvine";
        // A relative XDG_DATA_HOME is passed over for HOME.
        QTest::newRow("relative XDG data home is ignored")
            << Environment{{"XDG_DATA_HOME", "data"}, {"HOME", "/h"}} << "/h/.local/share/Tarvine";
        // With neither variable set, the system's temporary folder stands in for a home.
        QTest::newRow("neither") << Environment{} << "~/Tarvine";
    }
    void dataFolder() {
        QFETCH(Environment, environment);
        QFETCH(QString, expected);
        QCOMPARE(appDataFolder(environment), expected.replace(QLatin1Char('~'), QDir::tempPath()));
    }

    void cacheFolder_data() {
        QTest::addColumn<Environment>("environment");
        QTest::addColumn<QString>("expected"); // "~" stands for the temporary folder of the system
        QTest::newRow("XDG cache home") << Environment{{"XDG_CACHE_HOME", "/x/cache"}, {"HOME", "/h"}}
                                        << "/x/cache/Tarvine";
        QTest::newRow("home") << Environment{{"HOME", "/h"}} << "/h/.cache/Tarvine";
        QTest::newRow("relative XDG cache home is ignored")
            << Environment{{"XDG_CACHE_HOME", "cache"}, {"HOME", "/h"}} << "/h/.cache/Tarvine";
        // XDG_DATA_HOME has no say in the cache folder; HOME gives it.
        QTest::newRow("the data home does not count")
            << Environment{{"XDG_DATA_HOME", "/x/data"}, {"HOME", "/h"}} << "/h/.cache/Tarvine";
        QTest::newRow("neither") << Environment{} << "~/Tarvine";
    }
    void cacheFolder() {
        QFETCH(Environment, environment);
        QFETCH(QString, expected);
        QCOMPARE(appCacheFolder(environment), expected.replace(QLatin1Char('~'), QDir::tempPath()));
    }

    void walkUpStopsAfterTwentyFolders_data() {
        QTest::addColumn<int>("levelsAbove");
        QTest::addColumn<bool>("found");
        QTest::newRow("in the start folder") << 0 << true;
        // The walk counts the start folder as the first of twenty, so a venv 19 levels up is the
        // last one found.
        QTest::newRow("19 levels up") << 19 << true;
        QTest::newRow("20 levels up") << 20 << false;
    }
    void walkUpStopsAfterTwentyFolders() {
        QFETCH(int, levelsAbove);
        QFETCH(bool, found);
        lay({"x:top/.venv/bin/python"});
        QString start = at("@/top");
        // Each pass adds one folder, l0, l1 and so on, so the venv ends up levelsAbove folders
        // above start.
        for (int i = 0; i < levelsAbove; ++i) {
            start += QStringLiteral("/l%1").arg(i);
        }
        QVERIFY(QDir().mkpath(start));
        QCOMPARE(SidecarProcess::walkUpForVenv(start), found ? std::optional(at("@/top")) : std::nullopt);
        // From a file, the walk starts at its folder: one level fewer to climb.
        lay({"f:" + start.mid(m_temp->path().size() + 1) + "/tarvine"});
        QCOMPARE(SidecarProcess::walkUpForVenv(start + "/tarvine"), found ? std::optional(at("@/top")) : std::nullopt);
    }

    void installedResourceFolder() {
        lay({"x:inst/bin/tarvine", "d:inst/share/tarvine", "x:build/src/tarvine"});
        // An executable in a bin folder with share/tarvine beside that bin folder gives that
        // folder. One in build/src has no such folder beside it, and an empty path gives none.
        QCOMPARE(fernholm::installedResourceFolder(at("@/inst/bin/tarvine")),
                 std::optional(at("@/inst/share/tarvine")));
        QCOMPARE(fernholm::installedResourceFolder(at("@/build/src/tarvine")), std::nullopt);
        QCOMPARE(fernholm::installedResourceFolder(QString()), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(RuntimeLookupTest)
#include "tst_runtimelookup.moc"

/*
 * Tests of BrandFonts and Fonts. They cover how cache keys are spelled, which shipped face and
 * optical size a request gets, the system fallback when the fonts folder is empty, which files
 * registration takes from the resource roots, and that registration and the cache keep their state
 * through a run. init points the roots at the repository's resources before every test, several
 * tests then point them at temporary roots built by makeFonts, and cleanupTestCase clears the
 * override at the end. makeFonts either copies shipped faces under new names or writes text files
 * that are no fonts.
 */
#include "FernholmApp/theme/BrandFonts.h"
#include "FernholmApp/theme/Fonts.h"
#include "app/support/ViewTesting.h"
#include "support/BuildTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QTemporaryDir>
#include <QTest>

using namespace fernholm;

namespace {

// The shipped faces that makeFonts copies and aMissingFaceIsTriedAgain registers directly.
const QString bundledFonts = fernholm::test::inSource(FERNHOLM_RESOURCES "/Fonts");

// A resource root with a Fonts folder holding the given files; a name "a.TTF <- DMSans_400Regular.ttf"
// copies a bundled face under another name, any other name gets a few bytes of text.
bool makeFonts(const QString& root, const QStringList& files) {
    QDir dir(root);
    if (!dir.mkpath(QStringLiteral("Fonts"))) {
        return false;
    }
    for (const QString& file : files) {
        // A spec with " <- " splits in two, the new name and the shipped file to copy: "B.TTF <-
        // DMSans_400Regular.ttf" puts a copy of the regular DM Sans at Fonts/B.TTF. A spec without
        // it, such as "broken.ttf", gets the text.
        const QStringList parts = file.split(QStringLiteral(" <- "));
        const QString target = dir.filePath(QStringLiteral("Fonts/") + parts[0]);
        if (parts.size() == 2) {
            // QFile::copy does not overwrite, so calling makeFonts again on a root needs names not
            // used there before.
            if (!QFile::copy(QDir(bundledFonts).filePath(parts[1]), target)) {
                return false;
            }
        } else {
            QFile text(target);
            // The text gives a file with a font's extension that no font loader can read.
            if (!text.open(QIODevice::WriteOnly) || text.write("not a font\n") < 0) {
                return false;
            }
        }
    }
    return true;
}

QString systemFamily() {
    // The family the platform resolves for its general font, which sans requests are expected to
    // get when no shipped face is found.
    return QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family();
}

} // namespace

class BrandFontsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Run before every test function, so roots switched by one test do not carry into the next.
    void init() { test::useBundledResources(); }
    // Passing nullopt returns to the default search roots that programFolders checks.
    void cleanupTestCase() { BrandFonts::setResourceRoots(std::nullopt); }

    void cacheKeys_data() {
        QTest::addColumn<qreal>("size");
        QTest::addColumn<std::optional<qreal>>("weight");
        QTest::addColumn<std::optional<qreal>>("opticalSize");
        QTest::addColumn<QString>("key");
        // Keys are name|size|weight|opticalSize, each number with at least one decimal; an absent
        // weight or optical size is written 0.0, and so is a zero, as the third row shows.
        QTest::newRow("title") << 40.0 << std::optional<qreal>() << std::optional<qreal>()
                               << QStringLiteral("Spectral-Medium|40.0|0.0|0.0");
        QTest::newRow("fractions") << 15.36 << std::optional<qreal>(550) << std::optional<qreal>(13.5)
                                   << QStringLiteral("Spectral-Medium|15.36|550.0|13.5");
        QTest::newRow("weight zero is no weight") << 13.0 << std::optional<qreal>(0) << std::optional<qreal>(0)
                                                  << QStringLiteral("Spectral-Medium|13.0|0.0|0.0");
    }

    void cacheKeys() {
        QFETCH(qreal, size);
        QFETCH(std::optional<qreal>, weight);
        QFETCH(std::optional<qreal>, opticalSize);
        QFETCH(QString, key);
        QCOMPARE(BrandFonts::cacheKey(QStringLiteral("Spectral-Medium"), size, weight, opticalSize), key);
    }

    void sansOpticalSize_data() {
        QTest::addColumn<qreal>("size");
        QTest::addColumn<QString>("key");
        // The rows expect the optical size to follow the point size but stay between 9 and 40: 8
        // is raised to 9, 13 is kept, 48 is lowered to 40.
        QTest::newRow("8 asks for 9") << 8.0 << QStringLiteral("DMSans-9ptRegular|8.0|400.0|9.0");
        QTest::newRow("13 asks for 13") << 13.0 << QStringLiteral("DMSans-9ptRegular|13.0|400.0|13.0");
        QTest::newRow("48 asks for 40") << 48.0 << QStringLiteral("DMSans-9ptRegular|48.0|400.0|40.0");
    }

    void sansOpticalSize() {
        QFETCH(qreal, size);
        QFETCH(QString, key);
        // The key must be missing first, so the Fonts::sans call itself fills the cache; no
        // earlier test may ask for these sizes.
        QVERIFY(!BrandFonts::isCached(key));
        const QFont font = Fonts::sans(size, 400);
        QVERIFY2(BrandFonts::isCached(key), qPrintable(key));
        QCOMPARE(QFontInfo(font).family(), QStringLiteral("DM Sans"));
        QCOMPARE(font.pixelSize(), Fonts::pixelSize(size));
    }

    void sansWeights_data() {
        QTest::addColumn<qreal>("weight");
        QTest::addColumn<int>("face");   // the shipped instance chosen
        QTest::addColumn<int>("system"); // the system font's weight without the shipped faces
        // The rows expect weights to snap to the shipped instances: anything below 500 gives 400,
        // 500 to 599 gives 500, and 600 and over gives 600. Without the shipped faces, the same
        // requests map to QFont's Normal, Medium and DemiBold.
        QTest::newRow("300") << 300.0 << 400 << int(QFont::Normal);
        QTest::newRow("499") << 499.0 << 400 << int(QFont::Normal);
        QTest::newRow("500") << 500.0 << 500 << int(QFont::Medium);
        QTest::newRow("550") << 550.0 << 500 << int(QFont::Medium);
        QTest::newRow("600") << 600.0 << 600 << int(QFont::DemiBold);
        QTest::newRow("700") << 700.0 << 600 << int(QFont::DemiBold);
    }

    void sansWeights() {
        QFETCH(qreal, weight);
        QFETCH(int, face);
        QFETCH(int, system);

        const QFont shipped = Fonts::sans(14, weight);
        const QFontInfo info(shipped);
        QCOMPARE(info.family(), QStringLiteral("DM Sans"));
        QCOMPARE(info.weight(), face);
        // Each shipped instance is expected to report its own style name.
        const QString style = face == 600   ? QStringLiteral("SemiBold")
                              : face == 500 ? QStringLiteral("Medium")
                                            : QStringLiteral("Regular");
        QCOMPARE(info.styleName(), style);

        // An empty Fonts folder as the only root: the request must fall back to the system family,
        // keeping the mapped weight and the 14 pixel size.
        QTemporaryDir empty;
        QVERIFY(makeFonts(empty.path(), {}));
        BrandFonts::setResourceRoots(QStringList{empty.path()});
        const QFont fallback = Fonts::sans(14, weight);
        QCOMPARE(QFontInfo(fallback).family(), systemFamily());
        QCOMPARE(int(fallback.weight()), system);
        QCOMPARE(fallback.pixelSize(), 14);
    }

    void shippedFaces_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qreal>("weight");
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("style");
        QTest::addColumn<bool>("hasArrow");
        QTest::newRow("titles") << QStringLiteral("Spectral-Medium") << 0.0 << QStringLiteral("Spectral")
                                << QStringLiteral("Medium") << true;
        QTest::newRow("mono regular") << QStringLiteral("RobotoMono-Regular") << 400.0 << QStringLiteral("Roboto Mono")
                                      << QStringLiteral("Regular") << false;
        QTest::newRow("mono medium") << QStringLiteral("RobotoMono-Regular") << 500.0 << QStringLiteral("Roboto Mono")
                                     << QStringLiteral("Medium") << false;
        QTest::newRow("body") << QStringLiteral("DMSans-9ptRegular") << 400.0 << QStringLiteral("DM Sans")
                              << QStringLiteral("Regular") << true;
    }

    // The committed files are the faces the views ask for, and they write Polish.
    void shippedFaces() {
        QFETCH(QString, name);
        QFETCH(qreal, weight);
        QFETCH(QString, family);
        QFETCH(QString, style);
        QFETCH(bool, hasArrow);
        // A weight of 0 in the data stands for a request without a weight.
        const auto font = BrandFonts::font(name, 16, weight > 0 ? std::optional<qreal>(weight) : std::nullopt);
        QVERIFY(font);
        const QFontInfo info(*font);
        QCOMPARE(info.family(), family);
        QCOMPARE(info.styleName(), style);
        QFont exact = *font;
        // Without merging, inFont reports only glyphs of this face, not glyphs Qt would borrow
        // from fallback fonts.
        exact.setStyleStrategy(QFont::NoFontMerging);
        const QFontMetricsF only(exact);
        for (const QChar letter : QStringLiteral("ąćęłńóśźżĄĆĘŁŃÓŚŹŻ")) {
            QVERIFY2(only.inFont(letter), qPrintable(QStringLiteral("%1 lacks %2").arg(name, letter)));
        }
        // U+2192 is the rightwards arrow; the rows expect Spectral and DM Sans to have it and
        // Roboto Mono not.
        QCOMPARE(only.inFont(QChar(0x2192)), hasArrow);
    }

    void staticFaces_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::optional<qreal>>("weight");
        QTest::addColumn<std::optional<BrandFonts::Face>>("face");
        using Face = BrandFonts::Face;
        const std::optional<qreal> none;
        // The rows expect Spectral at 500 whatever weight is asked, DM Sans at 400 without a
        // weight, and Roboto Mono at 400 for 499 and at 500 for 900. An unknown name, or a known
        // one in other letter case, gives no face.
        QTest::newRow("title") << QStringLiteral("Spectral-Medium") << none << std::optional(Face{"Spectral", 500});
        QTest::newRow("title ignores weight")
            << QStringLiteral("Spectral-Medium") << std::optional<qreal>(700) << std::optional(Face{"Spectral", 500});
        QTest::newRow("body without weight")
            << QStringLiteral("DMSans-9ptRegular") << none << std::optional(Face{"DM Sans", 400});
        QTest::newRow("mono 499") << QStringLiteral("RobotoMono-Regular") << std::optional<qreal>(499)
                                  << std::optional(Face{"Roboto Mono", 400});
        QTest::newRow("mono 900") << QStringLiteral("RobotoMono-Regular") << std::optional<qreal>(900)
                                  << std::optional(Face{"Roboto Mono", 500});
        QTest::newRow("unknown face") << QStringLiteral("Helvetica") << none << std::optional<Face>();
        QTest::newRow("names are exact") << QStringLiteral("spectral-medium") << none << std::optional<Face>();
    }

    void staticFaces() {
        QFETCH(QString, name);
        QFETCH(std::optional<qreal>, weight);
        QFETCH(std::optional<BrandFonts::Face>, face);
        QCOMPARE(BrandFonts::staticFace(name, weight), face);
    }

    void absentWeightAndZeroShareOneEntry() {
        // The key for no weight and no optical size; the second request, with explicit zeros, must
        // land on the same entry and the same font.
        const QString key = BrandFonts::cacheKey(QStringLiteral("RobotoMono-Regular"), 12, std::nullopt, std::nullopt);
        QVERIFY(!BrandFonts::isCached(key));
        const auto absent = BrandFonts::font(QStringLiteral("RobotoMono-Regular"), 12);
        QVERIFY(absent);
        QVERIFY(BrandFonts::isCached(key));
        const auto zero = BrandFonts::font(QStringLiteral("RobotoMono-Regular"), 12, 0.0, 0.0);
        QVERIFY(zero);
        QCOMPARE(*zero, *absent);
        QCOMPARE(QFontInfo(*zero).styleName(), QStringLiteral("Regular"));
    }

    void aMissingFaceIsTriedAgain() {
        QTemporaryDir empty;
        QVERIFY(makeFonts(empty.path(), {QStringLiteral("notes.txt")}));
        BrandFonts::setResourceRoots(QStringList{empty.path()});
        const QString key = BrandFonts::cacheKey(QStringLiteral("Spectral-Medium"), 22, std::nullopt, std::nullopt);

        // notes.txt is not a .ttf, so nothing is registered and the lookup fails. The failure must
        // not be cached, or the later request would return it.
        QVERIFY(!BrandFonts::font(QStringLiteral("Spectral-Medium"), 22)); // the system substitutes another
        QVERIFY(!BrandFonts::isCached(key));

        // The face turns up in the process some other way: the next request finds it.
        const int id = QFontDatabase::addApplicationFont(QDir(bundledFonts).filePath("Spectral_500Medium.ttf"));
        QVERIFY(id >= 0);
        const auto found = BrandFonts::font(QStringLiteral("Spectral-Medium"), 22);
        // The face is removed straight after the lookup so it does not stay in the process for
        // later tests; the cache entry it made is still checked afterwards.
        QFontDatabase::removeApplicationFont(id);
        QVERIFY(found);
        QVERIFY(BrandFonts::isCached(key));
    }

    void search_data() {
        // Specs as makeFonts takes them; "-" leaves the root without a Fonts folder.
        QTest::addColumn<QStringList>("first"); // files of the first root's Fonts; "-" for no folder
        QTest::addColumn<QStringList>("second");
        QTest::addColumn<QStringList>("registered"); // "<root index>/<file>"
        const QString regular = QStringLiteral("DMSans_400Regular.ttf");
        // The rows expect these rules. Registration takes .ttf files, matched in any letter case
        // and not .otf, from the first root whose Fonts folder holds any. An unreadable .ttf is
        // left out, but its folder still counts as the one chosen. Roots without the folder are
        // skipped, and with no fonts anywhere nothing is registered.
        QTest::newRow("first without ttf is skipped")
            << QStringList{QStringLiteral("readme.txt"), QStringLiteral("font.otf")}
            << QStringList{QStringLiteral("a.ttf <- ") + regular} << QStringList{QStringLiteral("1/a.ttf")};
        QTest::newRow("upper-case extension counts")
            << QStringList{QStringLiteral("B.TTF <- ") + regular, QStringLiteral("notes.txt")}
            << QStringList{QStringLiteral("c.ttf <- ") + regular} << QStringList{QStringLiteral("0/B.TTF")};
        QTest::newRow("missing folder is skipped")
            << QStringList{QStringLiteral("-")} << QStringList{QStringLiteral("a.ttf <- ") + regular}
            << QStringList{QStringLiteral("1/a.ttf")};
        QTest::newRow("only the first folder with fonts")
            << QStringList{QStringLiteral("a.ttf <- ") + regular, QStringLiteral("b.ttf <- RobotoMono_400Regular.ttf")}
            << QStringList{QStringLiteral("c.ttf <- ") + regular}
            << QStringList{QStringLiteral("0/a.ttf"), QStringLiteral("0/b.ttf")};
        QTest::newRow("a broken file is passed over")
            << QStringList{QStringLiteral("broken.ttf"), QStringLiteral("good.ttf <- ") + regular}
            << QStringList{QStringLiteral("c.ttf <- ") + regular} << QStringList{QStringLiteral("0/good.ttf")};
        QTest::newRow("nothing anywhere") << QStringList{} << QStringList{QStringLiteral("-")} << QStringList{};
    }

    void search() {
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        QFETCH(QStringList, registered);
        QTemporaryDir roots;
        // Two roots named "0" and "1", so that a registered entry can name its root by that digit.
        const QStringList rootPaths{QDir(roots.path()).filePath("0"), QDir(roots.path()).filePath("1")};
        const QList<QStringList> contents{first, second};
        for (int i = 0; i < 2; ++i) {
            // The root is created even for "-", so that only its Fonts folder is missing.
            QVERIFY(QDir().mkpath(rootPaths[i]));
            if (contents[i] != QStringList{QStringLiteral("-")}) {
                QVERIFY(makeFonts(rootPaths[i], contents[i]));
            }
        }
        BrandFonts::setResourceRoots(rootPaths);
        // The listed directories follow the roots in order whether or not the folders exist, as
        // the missing-folder row shows.
        QCOMPARE(BrandFonts::resourceDirectories(QStringLiteral("Fonts")),
                 (QStringList{rootPaths[0] + QStringLiteral("/Fonts"), rootPaths[1] + QStringLiteral("/Fonts")}));

        BrandFonts::registerFonts();
        QStringList expected;
        for (const QString& entry : registered) {
            // "1/a.ttf" becomes the second root's Fonts/a.ttf; only a single digit is read as the
            // index.
            expected << QDir(rootPaths[entry.left(1).toInt()]).filePath(QStringLiteral("Fonts/") + entry.mid(2));
        }
        QCOMPARE(BrandFonts::registeredFiles(), expected);
    }

    void registrationRunsOnce_data() {
        QTest::addColumn<QStringList>("before");
        QTest::newRow("after finding nothing") << QStringList{};
        QTest::newRow("after finding fonts") << QStringList{QStringLiteral("a.ttf <- RobotoMono_400Regular.ttf")};
    }

    void registrationRunsOnce() {
        QFETCH(QStringList, before);
        QTemporaryDir root;
        QVERIFY(makeFonts(root.path(), before));
        BrandFonts::setResourceRoots(QStringList{root.path()});
        BrandFonts::registerFonts();
        const QStringList first = BrandFonts::registeredFiles();
        // Registration found every file the folder holds: none in the first row, one in the
        // second.
        QCOMPARE(first.size(), before.size());

        // The file added after the first registration must not be registered by the second call.
        QVERIFY(makeFonts(root.path(), {QStringLiteral("late.ttf <- DMSans_400Regular.ttf")}));
        BrandFonts::registerFonts();
        // Even a request that misses, and so is tried afresh, must not find the late DM Sans file.
        QVERIFY(!BrandFonts::font(QStringLiteral("DMSans-9ptRegular"), 13, 400.0)); // implies another try
        QCOMPARE(BrandFonts::registeredFiles(), first);
    }

    void programFolders() {
        // With the default roots, the last folder searched is resources/<name> beside the
        // executable.
        BrandFonts::setResourceRoots(std::nullopt);
        const QStringList folders = BrandFonts::resourceDirectories(QStringLiteral("Brand"));
        QVERIFY(!folders.isEmpty());
        QCOMPARE(folders.last(), QCoreApplication::applicationDirPath() + QStringLiteral("/resources/Brand"));
    }
};

QTEST_MAIN(BrandFontsTest)
#include "tst_brandfonts.moc"

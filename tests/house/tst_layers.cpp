// Checks every include under src/ against the layer table of docs/ARCHITECTURE.md, so that the
// note and the code cannot drift apart: an include the table does not allow fails with its file
// and line, and so does a source file that no row of the table holds.

#include "support/BuildTree.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <optional>

namespace {

const QString kSourceRoot = fernholm::test::sourceRoot();
const QString kVersionHeader = QStringLiteral("FernholmKit/Version.h");

// One row of the table: a folder relative to src/ ending in "/", and the folders it may include.
struct Layer {
    QString folder;
    QStringList mayInclude;
};

struct LayerTable {
    QList<Layer> layers;
    QStringList problems; // what in the note could not be read
};

QStringList backticked(const QString& cell) {
    QStringList found;
    static const QRegularExpression pattern(QStringLiteral("`([^`]*)`"));
    for (auto it = pattern.globalMatch(cell); it.hasNext();) {
        found << it.next().captured(1);
    }
    return found;
}

// The table under "## Layers" whose header is | Folder | Holds | May include |.
LayerTable readLayerTable(const QString& note) {
    LayerTable table;
    const QStringList lines = note.split(QLatin1Char('\n'));
    qsizetype at = lines.indexOf(QStringLiteral("## Layers"));
    if (at < 0) {
        table.problems << QStringLiteral("no \"## Layers\" section");
        return table;
    }
    bool inTable = false;
    for (++at; at < lines.size(); ++at) {
        const QString line = lines.at(at).trimmed();
        if (line.startsWith(QLatin1String("## "))) {
            break;
        }
        if (!line.startsWith(QLatin1Char('|'))) {
            if (inTable) {
                break;
            }
            continue;
        }
        QStringList cells = line.split(QLatin1Char('|'));
        cells.removeFirst();
        cells.removeLast();
        for (QString& cell : cells) {
            cell = cell.trimmed();
        }
        if (!inTable) {
            if (cells ==
                QStringList{QStringLiteral("Folder"), QStringLiteral("Holds"), QStringLiteral("May include")}) {
                inTable = true;
            }
            continue;
        }
        if (cells.size() == 3 && cells.first().startsWith(QLatin1String("---"))) {
            continue;
        }
        const QString where = QStringLiteral("docs/ARCHITECTURE.md:%1: ").arg(at + 1);
        if (cells.size() != 3) {
            table.problems << where + QStringLiteral("a row without three cells");
            continue;
        }
        const QStringList folder = backticked(cells.at(0));
        if (folder.size() != 1 || !folder.first().endsWith(QLatin1Char('/'))) {
            table.problems << where + QStringLiteral("the folder cell is not one `path/`");
            continue;
        }
        Layer layer{folder.first(), backticked(cells.at(2))};
        if (layer.mayInclude.isEmpty() && cells.at(2) != QLatin1String("nothing of the project")) {
            table.problems << where + QStringLiteral(
                                          "\"May include\" names no `folder/` and is not \"nothing of the project\"");
        }
        for (const QString& allowed : std::as_const(layer.mayInclude)) {
            if (!allowed.endsWith(QLatin1Char('/'))) {
                table.problems << where + QStringLiteral("`%1` is not a folder ending in /").arg(allowed);
            }
        }
        table.layers << layer;
    }
    if (!inTable) {
        table.problems << QStringLiteral("no table with the header | Folder | Holds | May include |");
    }
    return table;
}

// Whether `layer` holds `path`: a file in its folder or in a subfolder of it. A library's own row
// (`FernholmApp/`, the program's entry) holds only the files directly in it, so that a new folder
// of the library needs a row of its own instead of taking the entry's.
bool holds(const Layer& layer, const QString& path) {
    if (!path.startsWith(layer.folder)) {
        return false;
    }
    return layer.folder.count(QLatin1Char('/')) > 1 || !path.sliced(layer.folder.size()).contains(QLatin1Char('/'));
}

// The row holding `path` (relative to src/): the one with the longest folder that holds it.
std::optional<Layer> layerOf(const QList<Layer>& layers, const QString& path) {
    std::optional<Layer> best;
    for (const Layer& layer : layers) {
        if (holds(layer, path) && (!best || layer.folder.size() > best->folder.size())) {
            best = layer;
        }
    }
    return best;
}

// Whether a file of `from`'s row may include `target` (both relative to src/).
bool mayInclude(const QList<Layer>& layers, const QString& from, const QString& target) {
    if (target == kVersionHeader) {
        return true;
    }
    const std::optional<Layer> own = layerOf(layers, from);
    if (!own) {
        return false;
    }
    const std::optional<Layer> theirs = layerOf(layers, target);
    if (theirs && theirs->folder == own->folder) {
        return true;
    }
    for (const QString& allowed : own->mayInclude) {
        if (target.startsWith(allowed)) {
            return true;
        }
    }
    return false;
}

// The project's own includes of a source: "FernholmKit/…" and "FernholmApp/…", with their lines.
QList<std::pair<int, QString>> projectIncludes(const QString& text) {
    static const QRegularExpression include(
        QStringLiteral("^\\s*#\\s*include\\s*\"((?:FernholmKit|FernholmApp)/[^\"]+)\""));
    QList<std::pair<int, QString>> found;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QRegularExpressionMatch match = include.match(lines.at(i));
        if (match.hasMatch()) {
            found.append({int(i + 1), match.captured(1)});
        }
    }
    return found;
}

QString readText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

// Every .h and .cpp under src/, relative to src/, sorted.
QStringList sources() {
    const QDir src(kSourceRoot + QLatin1String("/src"));
    QStringList found;
    QDirIterator it(src.path(), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        found << src.relativeFilePath(it.next());
    }
    found.sort();
    return found;
}

const QList<Layer> kSample{
    {QStringLiteral("Kit/platform/"), {}},
    {QStringLiteral("Kit/control/"), {QStringLiteral("Kit/platform/")}},
    {QStringLiteral("App/studio/"), {QStringLiteral("App/studio/loader/"), QStringLiteral("Kit/")}},
    {QStringLiteral("App/studio/loader/"), {QStringLiteral("Kit/control/")}},
    {QStringLiteral("App/"), {QStringLiteral("App/studio/loader/")}},
};

} // namespace

class LayersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rule itself, on a small table: longest folder wins, own subfolders without a row of
    // their own come along (but not into a library's own row), a listed folder brings everything
    // under it.
    void rule_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("own folder") << "Kit/control/A.cpp"
                                    << "Kit/control/B.h" << true;
        QTest::newRow("a folder it names") << "Kit/control/A.cpp"
                                           << "Kit/platform/P.h" << true;
        QTest::newRow("a folder above it") << "Kit/platform/P.cpp"
                                           << "Kit/control/A.h" << false;
        QTest::newRow("nothing of the project") << "Kit/platform/P.cpp"
                                                << "Kit/other/X.h" << false;
        QTest::newRow("the generated version") << "Kit/platform/P.cpp"
                                               << "FernholmKit/Version.h" << true;
        QTest::newRow("own subfolder without a row") << "App/studio/S.cpp"
                                                     << "App/studio/plugin/Q.h" << true;
        QTest::newRow("from an own subfolder") << "App/studio/plugin/Q.cpp"
                                               << "App/studio/S.h" << true;
        QTest::newRow("a nested row is not its parent") << "App/studio/loader/L.cpp"
                                                        << "App/studio/S.h" << false;
        QTest::newRow("a nested row keeps its own list") << "App/studio/loader/L.cpp"
                                                         << "Kit/platform/P.h" << false;
        QTest::newRow("a nested row it names") << "App/studio/S.cpp"
                                               << "App/studio/loader/L.h" << true;
        QTest::newRow("a listed folder holds its subfolders") << "App/studio/S.cpp"
                                                              << "Kit/platform/P.h" << true;
        QTest::newRow("a file under no row") << "App/shell/W.cpp"
                                             << "Kit/platform/P.h" << false;
        QTest::newRow("a name that only starts alike") << "Kit/control/A.cpp"
                                                       << "Kit/platforms/P.h" << false;
        QTest::newRow("a library's own row") << "App/main.cpp"
                                             << "App/studio/loader/L.h" << true;
        QTest::newRow("a library's folder without a row") << "App/pages/P.cpp"
                                                          << "App/studio/loader/L.h" << false;
    }
    void rule() {
        QFETCH(QString, from);
        QFETCH(QString, target);
        QFETCH(bool, allowed);
        QCOMPARE(mayInclude(kSample, from, target), allowed);
    }

    void includesAreReadWithTheirLines() {
        const QString text = QStringLiteral("#include \"FernholmKit/control/A.h\"\n"
                                            "\n"
                                            "#include \"Local.moc\"\n"
                                            "#include <QWidget>\n"
                                            "  #  include \"FernholmApp/theme/Theme.h\"\n"
                                            "// #include \"FernholmApp/model/AppModel.h\" in a comment\n");
        const QList<std::pair<int, QString>> expected{{1, QStringLiteral("FernholmKit/control/A.h")},
                                                      {5, QStringLiteral("FernholmApp/theme/Theme.h")}};
        QCOMPARE(projectIncludes(text), expected);
    }

    // The note's table is readable and names folders that exist, each once.
    void theNoteHoldsTheTable() {
        const QString note = readText(kSourceRoot + QLatin1String("/docs/ARCHITECTURE.md"));
        QVERIFY2(!note.isEmpty(), "docs/ARCHITECTURE.md cannot be read");
        const LayerTable table = readLayerTable(note);
        QVERIFY2(table.problems.isEmpty(), qPrintable(table.problems.join(QLatin1Char('\n'))));
        QVERIFY(!table.layers.isEmpty());
        QStringList problems;
        QStringList seen;
        const QDir src(kSourceRoot + QLatin1String("/src"));
        for (const Layer& layer : table.layers) {
            if (seen.contains(layer.folder)) {
                problems << QStringLiteral("`%1` has two rows").arg(layer.folder);
            }
            seen << layer.folder;
            for (const QString& folder : QStringList{layer.folder} + layer.mayInclude) {
                if (!src.exists(folder)) {
                    problems << QStringLiteral("`%1` (row `%2`) is no folder under src/").arg(folder, layer.folder);
                }
            }
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    // Every source belongs to a row, and every include of the project's is one its row allows.
    void everyIncludeFollowsTheTable() {
        const LayerTable table = readLayerTable(readText(kSourceRoot + QLatin1String("/docs/ARCHITECTURE.md")));
        QVERIFY(table.problems.isEmpty() && !table.layers.isEmpty());
        const QStringList files = sources();
        QVERIFY(files.size() > 100);
        QStringList broken;
        int includes = 0;
        for (const QString& file : files) {
            const std::optional<Layer> layer = layerOf(table.layers, file);
            if (!layer) {
                broken << QStringLiteral("src/%1: no row of the layer table holds it").arg(file);
                continue;
            }
            const QString text = readText(kSourceRoot + QLatin1String("/src/") + file);
            for (const auto& [line, target] : projectIncludes(text)) {
                ++includes;
                if (!mayInclude(table.layers, file, target)) {
                    const std::optional<Layer> theirs = layerOf(table.layers, target);
                    broken << QStringLiteral("src/%1:%2: includes %3 (%4), which `%5` may not include")
                                  .arg(file)
                                  .arg(line)
                                  .arg(target,
                                       theirs ? QStringLiteral("row `%1`").arg(theirs->folder)
                                              : QStringLiteral("no row"),
                                       layer->folder);
                }
            }
        }
        QVERIFY(includes > 1000);
        // QtTest cuts a long failure message: each break goes on a line of its own.
        for (const QString& line : std::as_const(broken)) {
            qWarning().noquote() << line;
        }
        QVERIFY2(broken.isEmpty(),
                 qPrintable(QStringLiteral("%1 includes against the layer table of docs/ARCHITECTURE.md, "
                                           "the first: %2")
                                .arg(broken.size())
                                .arg(broken.value(0))));
    }
};

QTEST_GUILESS_MAIN(LayersTest)
#include "tst_layers.moc"

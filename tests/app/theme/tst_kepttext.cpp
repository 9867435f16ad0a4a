#include "FernholmApp/theme/Fonts.h"
#include "FernholmApp/theme/KeptText.h"
#include "FernholmApp/theme/TextPainting.h"
#include "app/support/UsersText.h"
#include "app/support/ViewTesting.h"

#include <QTest>

using namespace fernholm;

namespace {

// A short text of its own for each number, as a label's, all of one length.
QString filler(int n) {
    return QStringLiteral("Wiersz %1: zapisano zmiany").arg(n, 6, 10, QLatin1Char('0'));
}

qsizetype costOf(const QString& key, const QString& value) {
    return Keeping::entryBytes<QString, QString>(Keeping::textBytes(key) + Keeping::textBytes(value));
}

} // namespace

class KeptTextTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test::useBundledResources(); }

    // A shared cache filled with short texts takes one more, keyed by what users write: the least
    // recently used go first until it fits, the one just asked for stays, and the bound holds
    // throughout. A text that alone costs more than a cache gives one entry (a sixteenth of its
    // bound) is not kept, and nothing goes for it.
    void theBoundHoldsAndTheLeastUsedGoFirst_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<bool>("passesTheBound"); // its cost alone
        QTest::newRow("Polish letters") << QStringLiteral("Zażółć gęślą jaźń, pisze Łucja Wróbel-Ćwiek") << true
                                        << false;
        QTest::newRow("emoji") << QStringLiteral("Dzięki za pomoc! ") + test::shapedEmoji() << true << false;
        QTest::newRow("Hebrew word") << QStringLiteral("Spotkanie w sprawie שלום o 10:00") << true << false;
        QTest::newRow("combining mark") << QStringLiteral("Zoe\u0301 i Rene\u0301e") << true << false;
        QTest::newRow("base64 run of 5,000") << test::base64Run(5'000) << true << false;
        QTest::newRow("text of 50,000") << test::UsersText::prose(50'000).before << false << false;
        QTest::newRow("text of 500,000") << test::UsersText::prose(500'000, test::UsersText::Breaks::oneLine).before
                                         << false << true;
    }

    void theBoundHoldsAndTheLeastUsedGoFirst() {
        QFETCH(QString, key);
        QFETCH(bool, kept);
        QFETCH(bool, passesTheBound);
        KeptText<QString, QString> cache(Keeping::sharedBytes);
        QCOMPARE(cache.bound(), Keeping::sharedBytes);
        // Filled until the first one goes.
        int filled = 0;
        for (; cache.size() == filled; ++filled) {
            QVERIFY(cache.keep(filler(filled), filler(filled).toUpper(),
                               Keeping::textBytes(filler(filled)) + Keeping::textBytes(filler(filled).toUpper())));
            QVERIFY(cache.bytes() <= cache.bound());
        }
        QVERIFY2(filled > 1'000, qPrintable(QString::number(filled))); // short texts are kept by the thousand
        QVERIFY(!cache.contains(filler(0)));
        // The second oldest is asked for: it is now the most recently used.
        QVERIFY(cache.find(filler(1)));
        const qsizetype before = cache.size();

        const QString value = key.left(200).toUpper();
        QCOMPARE(costOf(key, value) > cache.bound(), passesTheBound);
        QCOMPARE(cache.keep(key, value, Keeping::textBytes(key) + Keeping::textBytes(value)), kept);
        QVERIFY(cache.bytes() <= cache.bound());
        QCOMPARE(cache.contains(key), kept);
        if (kept) {
            QCOMPARE(*cache.find(key), value);
            QVERIFY(costOf(key, value) <= cache.largestEntry());
        } else {
            QVERIFY(costOf(key, value) > cache.largestEntry());
            QCOMPARE(cache.size(), before);
        }
        QVERIFY(cache.contains(filler(1)));
        // What went are the oldest: every filler after the first one still kept is kept too.
        int firstKept = 2;
        while (!cache.contains(filler(firstKept))) {
            ++firstKept;
        }
        for (int n = firstKept; n < filled; ++n) {
            QVERIFY2(cache.contains(filler(n)), qPrintable(filler(n)));
        }
        QCOMPARE(cache.size(), (filled - firstKept) + 1 + (kept ? 1 : 0));
        // Nothing more went than the new entry needed.
        if (kept && firstKept > 2) {
            QVERIFY(cache.bytes() + costOf(filler(firstKept - 1), filler(firstKept - 1).toUpper()) > cache.bound());
        }
    }

    // A layout pushed out by others and asked for again is laid out again alike: the same lines,
    // the same size, the same cut.
    void aLayoutPushedOutComesBackTheSame_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("cap");
        QTest::addColumn<bool>("kept");
        QTest::newRow("Polish letters") << QStringLiteral("Zażółć gęślą jaźń, pisze Łucja Wróbel-Ćwiek z Łodzi")
                                        << 120.0 << 0 << true;
        QTest::newRow("emoji, one line") << QStringLiteral("Dzięki za pomoc przy wniosku! ") + test::shapedEmoji()
                                         << 90.0 << 1 << true;
        QTest::newRow("Hebrew word") << QStringLiteral("Spotkanie w sprawie שלום עליכם o 10:00 w sali B") << 100.0 << 2
                                     << true;
        QTest::newRow("combining mark") << QStringLiteral("Zoe\u0301 i Rene\u0301e przyjechały") << 80.0 << 0 << true;
        QTest::newRow("base64 run of 5,000") << test::base64Run(5'000) << 300.0 << 3 << true;
        QTest::newRow("text of 50,000") << test::UsersText::prose(50'000).before << 400.0 << 0 << false;
        QTest::newRow("text of 500,000") << test::UsersText::prose(500'000, test::UsersText::Breaks::oneLine).before
                                         << 400.0 << 3 << false;
    }

    void aLayoutPushedOutComesBackTheSame() {
        QFETCH(QString, text);
        QFETCH(qreal, width);
        QFETCH(int, cap);
        QFETCH(bool, kept);
        const QFont font = Fonts::sans(13);
        const Text::Options options{cap, 2, Qt::AlignLeft};
        const Text::Lines first = Text::layout(text, font, width, options);
        QVERIFY(!first.lines.isEmpty());
        QCOMPARE(Text::isKept(text, font, width, options), kept);
        // Other labels' texts until it goes.
        for (int n = 0; Text::isKept(text, font, width, options); ++n) {
            QVERIFY2(n < 100'000, "the kept layouts have no bound");
            Text::layout(filler(n), font, 200);
        }
        const Text::Lines again = Text::layout(text, font, width, options);
        QCOMPARE(again.lines, first.lines);
        QCOMPARE(again.size, first.size);
        QCOMPARE(again.truncated, first.truncated);
        QCOMPARE(Text::isKept(text, font, width, options), kept);
    }
};

QTEST_MAIN(KeptTextTest)
#include "tst_kepttext.moc"

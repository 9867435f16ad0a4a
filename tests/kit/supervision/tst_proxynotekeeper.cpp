// The proxy note on disk, kept in step off the GUI thread: written when wanted, a failed write not
// taken for written and tried again after a pause that doubles, the newest wish winning, and the
// writes and removal on the way out.
#include "FernholmKit/supervision/ProxyNoteKeeper.h"
#include "support/HeldWork.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>

using namespace fernholm;
using namespace std::chrono_literals;

namespace {

ProxyNote noteFor(const QString& service, int port) {
    ProxyNote note;
    note.service = service;
    note.port = port;
    note.parked = QStringLiteral("/home/ala/.local/share/Tarvine/_proxy_parked.json");
    return note;
}

// What a wish answers, waited for here.
bool kept(ProxyNoteKeeper& keeper, const ProxyNote& note) {
    return QCoro::waitFor(keeper.keep(note));
}

} // namespace

Q_DECLARE_METATYPE(fernholm::ProxyNote)

class ProxyNoteKeeperTest : public QObject {
    Q_OBJECT

    std::chrono::steady_clock::time_point m_now{std::chrono::seconds(100)};
    ProxyNoteKeeper::Clock clock() {
        return [this] {
            return m_now;
        };
    }

private Q_SLOTS:
    // What the note holds comes back from its file as it went in, names from the user's world
    // included.
    void writtenAndReadBack_data() {
        QTest::addColumn<ProxyNote>("note");
        QTest::newRow("before the first status: no service yet") << ProxyNote{std::nullopt, 48080, std::nullopt, {}};
        QTest::newRow("a connection the user named") << noteFor(QStringLiteral("Sieć domowa Łódź 🏠"), 48080);
        ProxyNote company = noteFor(QStringLiteral("Wired connection 1"), 48181);
        UserProxy user;
        user.web = {QStringLiteral("corp-proxy.example"), 8080};
        user.secureWeb = {QStringLiteral("corp-proxy.example"), 8443};
        user.bypassDomains = {QStringLiteral("localhost"), QStringLiteral("*.corp.example"), QStringLiteral("::1")};
        company.userProxy = user;
        QTest::newRow("a company proxy of the user's own") << company;
    }
    void writtenAndReadBack() {
        QFETCH(ProxyNote, note);
        QTemporaryDir home;
        const QString path = home.filePath(QStringLiteral("share/Tarvine/proxy-note.json"));
        ProxyNoteKeeper keeper(path, clock());
        QVERIFY(kept(keeper, note));
        QCOMPARE(ProxyNote::read(path), std::optional<ProxyNote>(note));
        QCOMPARE(keeper.onDisk(), std::optional<ProxyNote>(note));
        QCOMPARE(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    }

    // A folder in the note's place: the write fails, is not taken for written, and is tried again
    // only once its pause is over; the pause doubles while it keeps failing.
    void aFailedWriteIsTriedAgainAfterAPause() {
        QTemporaryDir home;
        const QString path = home.filePath(QStringLiteral("proxy-note.json"));
        QVERIFY(QDir().mkpath(path));
        ProxyNoteKeeper keeper(path, clock());
        const ProxyNote note = noteFor(QStringLiteral("Wired connection 1"), 48080);

        QVERIFY(!kept(keeper, note));
        QVERIFY(!keeper.onDisk());
        m_now += 1s;
        QVERIFY(!kept(keeper, note)); // tried again, failed again: the pause is now 2 s
        QVERIFY(QDir(path).removeRecursively());
        m_now += 1s;
        QVERIFY(!kept(keeper, note)); // within the pause: not tried
        QVERIFY(!QFile::exists(path));
        m_now += 1s;
        QVERIFY(kept(keeper, note));
        QCOMPARE(ProxyNote::read(path), std::optional<ProxyNote>(note));
        // Written, the pause is over: a new target goes at once.
        const ProxyNote moved = noteFor(QStringLiteral("Wi-Fi"), 48080);
        QVERIFY(kept(keeper, moved));
        QCOMPARE(ProxyNote::read(path), std::optional<ProxyNote>(moved));
    }

    // Wishes that come while a write is under way: the newest is the one the disk ends with.
    void theNewestWishWins() {
        QTemporaryDir home;
        const QString path = home.filePath(QStringLiteral("proxy-note.json"));
        ProxyNoteKeeper keeper(path, clock());
        const ProxyNote first{std::nullopt, 48080, std::nullopt, {}};
        const ProxyNote second = noteFor(QStringLiteral("Wired connection 1"), 48080);
        const ProxyNote third = noteFor(QStringLiteral("Wired connection 1"), 48181);
        // The first write stays under way until all three wishes are in: every thread that writes
        // is held until then. Otherwise it may end before the second wish, as it may on a fast disk.
        test::HeldWork held;
        QVERIFY(held.held());
        QCoro::Task<bool> a = keeper.keep(first);
        QCoro::Task<bool> b = keeper.keep(second);
        QCoro::Task<bool> c = keeper.keep(third);
        held.release();
        QVERIFY(QCoro::waitFor(std::move(c)));
        QVERIFY(!QCoro::waitFor(std::move(b)));
        QVERIFY(!QCoro::waitFor(std::move(a)));
        QCOMPARE(ProxyNote::read(path), std::optional<ProxyNote>(third));
    }

    // On the way out: written or removed at once on the calling thread, after a write under way,
    // which then does not undo it.
    void theWayOut() {
        QTemporaryDir home;
        const QString path = home.filePath(QStringLiteral("proxy-note.json"));
        ProxyNoteKeeper keeper(path, clock());
        const ProxyNote note = noteFor(QStringLiteral("Wired connection 1"), 48080);
        QCoro::Task<bool> underWay = keeper.keep(note);
        QVERIFY(keeper.dropNow());
        QVERIFY(!QFile::exists(path));
        QCoro::waitFor(std::move(underWay));
        QVERIFY(!QFile::exists(path));
        QVERIFY(!keeper.onDisk());

        QCOMPARE(keeper.keepNow(note), std::optional<QString>());
        QCOMPARE(ProxyNote::read(path), std::optional<ProxyNote>(note));
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkpath(path));
        // Already noted as it says: nothing to write. A different note meets the folder.
        QCOMPARE(keeper.keepNow(note), std::optional<QString>());
        QVERIFY(keeper.keepNow(noteFor(QStringLiteral("Wi-Fi"), 48080)).has_value());
    }

    // No path, no note: every wish is granted and nothing is written.
    void noPathKeepsNothing() {
        ProxyNoteKeeper keeper(QString(), clock());
        QVERIFY(kept(keeper, noteFor(QStringLiteral("Wi-Fi"), 48080)));
        QVERIFY(keeper.dropNow());
        QVERIFY(!keeper.onDisk());
    }
};

QTEST_GUILESS_MAIN(ProxyNoteKeeperTest)
#include "tst_proxynotekeeper.moc"

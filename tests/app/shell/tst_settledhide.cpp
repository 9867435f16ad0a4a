// A window put away with SettledHide goes only after the updates it was asked for have come, and
// draws nothing meanwhile; a show in between calls the hide off; a window whose updates never come
// goes after the bound. The offscreen platform answers an update on a timer of its own, which
// stands in for the compositor's frame answer here; the Wayland race itself is the subject of
// tst_wayland's many starts.

#include "FernholmApp/shell/SettledHide.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

using namespace fernholm;
using namespace std::chrono_literals;

namespace {

class CountingWindow final : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        ++paints;
        QPainter(this).fillRect(rect(), Qt::white);
    }
};

// Counts the updates the window is given, or keeps every one of them from it.
class UpdateWatch final : public QObject {
public:
    UpdateWatch(QWindow* window, bool swallow) : m_swallow(swallow) { window->installEventFilter(this); }
    int updates = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::UpdateRequest) {
            ++updates;
            return m_swallow;
        }
        return false;
    }

private:
    bool m_swallow;
};

bool shown(QWidget& window) {
    window.resize(200, 120);
    window.show();
    return QTest::qWaitForWindowExposed(&window);
}

} // namespace

class SettledHideTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void goesOnlyOnceItsUpdatesHaveCome() {
        CountingWindow window;
        QVERIFY(shown(window));
        SettledHide settled(&window, true, 10s);
        // Watched from before the hide, so the watch sees the updates after SettledHide's own filter.
        UpdateWatch watch(window.windowHandle(), false);
        settled.hide();
        QVERIFY(settled.isPending());
        QVERIFY(window.isVisible());
        QVERIFY(!window.updatesEnabled());
        const int paintsBefore = window.paints;
        window.update();
        window.repaint();
        QTRY_VERIFY(!window.isVisible());
        QCOMPARE(window.paints, paintsBefore);
        // Two updates were asked for and taken by the hide; none reached the window.
        QCOMPARE(watch.updates, 0);
        QVERIFY(!settled.isPending());
        QVERIFY(window.updatesEnabled());
    }

    void aShowInBetweenKeepsTheWindow() {
        CountingWindow window;
        QVERIFY(shown(window));
        SettledHide settled(&window, true, 50ms);
        UpdateWatch watch(window.windowHandle(), false);
        settled.hide();
        settled.cancel();
        QVERIFY(!settled.isPending());
        QVERIFY(window.updatesEnabled());
        // The update asked for now reaches the window instead of hiding it, and a timer started
        // after the bound's comes round without the bound having put the window away.
        QTRY_VERIFY(watch.updates >= 1);
        QTimer pastTheBound;
        pastTheBound.setSingleShot(true);
        QSignalSpy past(&pastTheBound, &QTimer::timeout);
        pastTheBound.start(100ms);
        QVERIFY(past.wait());
        QVERIFY(window.isVisible());
        const int paintsBefore = window.paints;
        window.repaint();
        QVERIFY(window.paints > paintsBefore);
    }

    void aWindowNeverAnsweredGoesAfterTheBound() {
        CountingWindow window;
        QVERIFY(shown(window));
        SettledHide settled(&window, true, 50ms);
        settled.hide();
        // Installed after SettledHide's filter, so it runs first and swallows every update.
        UpdateWatch never(window.windowHandle(), true);
        QTRY_VERIFY(!window.isVisible());
        QVERIFY(never.updates >= 1);
        QVERIFY(!settled.isPending());
        QVERIFY(window.updatesEnabled());
    }

    void withoutWaitingItHidesAtOnce_data() {
        QTest::addColumn<bool>("everShown");
        QTest::newRow("shown") << true;
        QTest::newRow("never shown") << false;
    }

    void withoutWaitingItHidesAtOnce() {
        QFETCH(bool, everShown);
        CountingWindow window;
        if (everShown) {
            QVERIFY(shown(window));
        }
        SettledHide settled(&window, false);
        settled.hide();
        QVERIFY(!window.isVisible());
        QVERIFY(!settled.isPending());
    }

    // At the end, every shown window stops drawing; a hidden one is left alone. The wait is bounded
    // even where updates come on a timer, which the end does not run.
    void theEndHoldsThePaintingOfShownWindows() {
        CountingWindow open;
        QVERIFY(shown(open));
        CountingWindow hidden;
        hidden.resize(100, 100);
        SettledHide::settleAll(100ms, true);
        QVERIFY(!open.updatesEnabled());
        QVERIFY(hidden.updatesEnabled());
        const int paintsBefore = open.paints;
        open.repaint();
        QCOMPARE(open.paints, paintsBefore);
    }
};

QTEST_MAIN(SettledHideTest)
#include "tst_settledhide.moc"

// Where the main window first opens: the size it is made for where the screen has room for it and
// its frame, less where it has not, never below the minimum, centred in what the panels leave.
#include "FernholmApp/shell/WindowPlacement.h"

#include <QTest>

using namespace fernholm;

namespace {

constexpr QSize preferred{1100, 760};
constexpr QSize minimum{900, 664};
// KDE's Breeze (a 30-pixel title bar, one-pixel borders); openbox's default theme; a compositor
// that decorates nothing, or decorates on the client's side.
constexpr QMargins breeze{1, 30, 1, 1};
constexpr QMargins openbox{1, 22, 1, 5};
constexpr QMargins none{0, 0, 0, 0};

} // namespace

class WindowPlacementTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fitsTheAvailableArea_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x800, a 44-pixel panel below, Breeze")
            << QRect(0, 0, 1280, 756) << breeze << QSize(1100, 725);
        QTest::newRow("1280x800, a 24-pixel tray above, openbox")
            << QRect(0, 24, 1280, 776) << openbox << QSize(1100, 749);
        QTest::newRow("1280x800, the allowance for a frame not known yet")
            << QRect(0, 0, 1280, 756) << frameAllowance << QSize(1100, 714);
        QTest::newRow("1366x768, a 28-pixel bar above, no frame")
            << QRect(0, 28, 1366, 740) << none << QSize(1100, 740);
        QTest::newRow("1366x768, a 28-pixel bar above, the allowance")
            << QRect(0, 28, 1366, 740) << frameAllowance << QSize(1100, 698);
        QTest::newRow("1920x1080, a panel on the left, Breeze") << QRect(48, 0, 1872, 1080) << breeze << preferred;
        QTest::newRow("a second screen right of the first, 1920x1080")
            << QRect(1920, 0, 1920, 1050) << frameAllowance << preferred;
    }
    void fitsTheAvailableArea() {
        QFETCH(QRect, available);
        QFETCH(QMargins, frame);
        QFETCH(QSize, size);
        const QRect content = firstWindowGeometry(available, frame, preferred, minimum);
        QCOMPARE(content.size(), size);
        const QRect outer = content.marginsAdded(frame);
        QVERIFY2(available.contains(outer), qPrintable(QDebug::toString(outer)));
        // Centred: as much room on either side, to a pixel.
        QVERIFY(std::abs((outer.left() - available.left()) - (available.right() - outer.right())) <= 1);
        QVERIFY(std::abs((outer.top() - available.top()) - (available.bottom() - outer.bottom())) <= 1);
    }

    // A screen too short even for the minimum height (a netbook's 1024x600): the minimum height
    // it is, with the title bar on the screen, where the window can still be grabbed; the width
    // still fits.
    void tooSmallAScreenGetsTheMinimum() {
        const QRect available(0, 0, 1024, 576);
        const QRect content = firstWindowGeometry(available, breeze, preferred, minimum);
        QCOMPARE(content.size(), QSize(1022, minimum.height()));
        QVERIFY(available.contains(content.marginsAdded(breeze).topLeft()));
        QCOMPARE(content.top() - breeze.top(), available.top());
    }
};

QTEST_MAIN(WindowPlacementTest)
#include "tst_windowplacement.moc"

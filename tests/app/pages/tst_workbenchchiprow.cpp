// The workbench's chip row on its own: chips placed over turns, what a placing turn repaints,
// the mouse, the keyboard, hover help and what screen readers get.
#include "FernholmApp/components/controls/FocusRing.h"
#include "FernholmApp/components/layout/Page.h"
#include "FernholmApp/pages/workbench/WorkbenchChipRow.h"
#include "FernholmKit/text/L10n.h"
#include "app/support/LayoutTesting.h"
#include "app/support/ViewTesting.h"

#include <QAccessible>
#include <QApplication>
#include <QHelpEvent>
#include <QPaintEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

using namespace fernholm;
using namespace fernholm::test;

namespace {

// `count` chips of values of one width ("Anna 001" …), each behind its own token.
QList<WorkbenchChip> chipsOf(const QString& name, int count, int hiddenAt = -1) {
    QList<WorkbenchChip> chips;
    for (int i = 0; i < count; ++i) {
        const WorkbenchItem item{QStringLiteral("%1 %2").arg(name).arg(i, 3, 10, QLatin1Char('0')),
                                 QStringLiteral("[PERSON_%1]").arg(i + 100), QStringLiteral("Person name")};
        chips.append(WorkbenchChip(item, i == hiddenAt));
    }
    return chips;
}

int widestOf(const QList<WorkbenchChip>& chips) {
    int widest = 0;
    for (const WorkbenchChip& chip : chips) {
        widest = std::max(widest, chip.size().width());
    }
    return widest;
}

// Lets the row place its next chips: one turn of the event loop.
void nextTurn() {
    QCoreApplication::sendPostedEvents();
}

void placeAll(WorkbenchChipRow& row) {
    for (int turn = 0; turn < 1000 && row.placedCount() < row.chips().size(); ++turn) {
        nextTurn();
    }
}

// Records which placed chips each paint of the row covers.
class PaintedChips : public QObject {
public:
    explicit PaintedChips(WorkbenchChipRow* row) : m_row(row) { row->installEventFilter(this); }
    // Chips painted again after their first paint.
    QList<qsizetype> repainted;
    QSet<qsizetype> painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            const QRegion region = static_cast<QPaintEvent*>(event)->region();
            for (qsizetype i = 0; i < m_row->placedCount(); ++i) {
                if (region.intersects(m_row->chipRect(i))) {
                    if (painted.contains(i)) {
                        repainted.append(i);
                    }
                    painted.insert(i);
                }
            }
        }
        return false;
    }

private:
    WorkbenchChipRow* m_row;
};

// A window with a button before the row and one after it, the row three chips wide.
struct Window {
    Window(int chips = 9) {
        auto* column = new QVBoxLayout(&widget);
        before = new QPushButton(QStringLiteral("Before"));
        after = new QPushButton(QStringLiteral("After"));
        row = new WorkbenchChipRow;
        column->addWidget(before);
        column->addWidget(row);
        column->addWidget(after);
        column->addStretch();
        row->setChips(chipsOf(QStringLiteral("Anna"), chips));
        placeAll(*row);
        row->setFixedWidth(3 * widestOf(row->chips()) + 2 * int(WorkbenchChipRow::spacing));
        widget.resize(row->width() + 40, 400);
    }
    bool show() {
        widget.show();
        widget.activateWindow();
        if (!QTest::qWaitForWindowActive(&widget)) {
            return false;
        }
        settle();
        return true;
    }
    QWidget widget;
    QPushButton* before;
    WorkbenchChipRow* row;
    QPushButton* after;
};

} // namespace

class WorkbenchChipRowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { useBundledResources(); }
    void init() { L10n::setLanguage(QStringLiteral("en")); }

    // A new list is placed from its first chip, a few dozen new chips a turn; a chip the row
    // measured before costs no turn.
    void placing_data() {
        QTest::addColumn<QList<WorkbenchChip>>("first");
        QTest::addColumn<bool>("firstPlaced");             // all of the first list placed before the next comes
        QTest::addColumn<QList<WorkbenchChip>>("between"); // set after the first, left to be placed
        QTest::addColumn<QList<WorkbenchChip>>("second");
        QTest::addColumn<int>("placedAtOnce"); // of the second, before any turn
        const int turn = WorkbenchChipRow::newChipsPerTurn;
        const QList<WorkbenchChip> none;
        const QList<WorkbenchChip> anna100 = chipsOf(QStringLiteral("Anna"), 100);
        const QList<WorkbenchChip> anna300 = chipsOf(QStringLiteral("Anna"), 300);
        QTest::newRow("a long list, new") << none << true << none << anna300 << turn;
        QTest::newRow("one chip of a long list changed")
            << anna300 << true << none << chipsOf(QStringLiteral("Anna"), 300, 150) << 300;
        QTest::newRow("new values in front of known ones")
            << anna100 << true << none << chipsOf(QStringLiteral("Ewa"), 10) + anna100 << 110;
        QTest::newRow("known chips that a list between held, not placed yet")
            << anna100 << true << chipsOf(QStringLiteral("Ewa"), 200) + anna100 << anna100 << 100;
        QTest::newRow("a shorter list while the first is placed")
            << anna300 << false << none << chipsOf(QStringLiteral("Ewa"), 30) << 30;
        QTest::newRow("no chips") << chipsOf(QStringLiteral("Anna"), 30) << true << none << none << 0;
    }
    void placing() {
        QFETCH(QList<WorkbenchChip>, first);
        QFETCH(bool, firstPlaced);
        QFETCH(QList<WorkbenchChip>, between);
        QFETCH(QList<WorkbenchChip>, second);
        QFETCH(int, placedAtOnce);
        WorkbenchChipRow row;
        row.resize(500, 100);
        row.setChips(first);
        if (firstPlaced) {
            placeAll(row);
        }
        if (!between.isEmpty()) {
            row.setChips(between);
            QVERIFY(row.placedCount() < between.size());
        }
        row.setChips(second);
        QCOMPARE(row.placedCount(), placedAtOnce);
        qsizetype placed = row.placedCount();
        while (row.placedCount() < second.size()) {
            nextTurn();
            QVERIFY2(row.placedCount() > placed, "a turn placed nothing");
            QVERIFY(row.placedCount() - placed <= WorkbenchChipRow::newChipsPerTurn);
            placed = row.placedCount();
        }
        QVERIFY(row.chips() == second);
        // Nothing of the first list comes back later.
        nextTurn();
        nextTurn();
        QCOMPARE(row.placedCount(), second.size());
        QVERIFY(row.chips() == second);
    }

    // In a layout, the row takes the height of its rows, and none once it has no chips.
    void heightInALayout() {
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* row = new WorkbenchChipRow;
        column->addWidget(row);
        column->addStretch();
        window.resize(600, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        row->setChips(chipsOf(QStringLiteral("Anna"), 30));
        placeAll(*row);
        settle();
        QVERIFY(row->height() > 3 * row->chips().constFirst().size().height());
        QCOMPARE(row->height(), row->heightForWidth(row->width()));
        row->setChips({});
        settle();
        QCOMPARE(row->height(), 0);
    }

    // The chips wrap 6 apart in reading order; the row is as tall as its rows.
    void arrangement() {
        WorkbenchChipRow row;
        row.setChips(chipsOf(QStringLiteral("Anna"), 10));
        placeAll(row);
        // Room for three chips in a row, whichever three (digits differ a little in width).
        const int widest = widestOf(row.chips());
        const QSize chip = row.chips().constFirst().size();
        row.resize(3 * widest + 2 * 6, 10);
        QCOMPARE(row.chipRect(0), QRect(QPoint(0, 0), chip));
        QCOMPARE(row.chipRect(1).left(), chip.width() + 6);
        QCOMPARE(row.chipRect(3), QRect(QPoint(0, chip.height() + 6), row.chips().at(3).size()));
        QCOMPARE(row.heightForWidth(row.width()), 4 * chip.height() + 3 * 6);
        QCOMPARE(row.heightForWidth(2 * widest + 6), 5 * chip.height() + 4 * 6);
        QCOMPARE(row.chipAt(row.chipRect(4).center()), 4);
        QCOMPARE(row.chipAt(QPoint(chip.width() + 3, chip.height() / 2)), -1); // between two chips
        QCOMPARE(row.chipAt(row.chipRect(4).topLeft()), -1);                   // outside the capsule's end
        QVERIFY(row.chipRect(10).isEmpty());
    }

    // While a long list is placed, each turn paints only the chips it adds: the chips in sight
    // are not painted again as the row grows below them.
    void placingRepaintsOnlyTheNewChips() {
        Page page;
        auto* row = new WorkbenchChipRow;
        page.addWidget(row);
        page.resize(1400, 900);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        settle();
        row->setChips(chipsOf(QStringLiteral("Anna"), 400));
        PaintedChips paints(row);
        for (int turn = 0; turn < 100 && row->placedCount() < 400; ++turn) {
            nextTurn();
            nextTurn(); // the repaint the turn asked for
        }
        settle();
        QCOMPARE(row->placedCount(), 400);
        QVERIFY(!paints.painted.isEmpty());
        QVERIFY2(paints.repainted.isEmpty(),
                 qPrintable(QStringLiteral("chip %1 painted again").arg(paints.repainted.value(0))));
    }

    void mouse_data() {
        QTest::addColumn<int>("pressOn");   // a chip, or -1 for the gap after the first chip
        QTest::addColumn<int>("releaseOn"); // the same
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<int>("clicked"); // the chip clicked, or -1
        QTest::newRow("click") << 4 << 4 << Qt::LeftButton << 4;
        QTest::newRow("released on another chip") << 4 << 5 << Qt::LeftButton << -1;
        QTest::newRow("pressed between chips") << -1 << -1 << Qt::LeftButton << -1;
        QTest::newRow("right button") << 4 << 4 << Qt::RightButton << -1;
    }
    void mouse() {
        QFETCH(int, pressOn);
        QFETCH(int, releaseOn);
        QFETCH(Qt::MouseButton, button);
        QFETCH(int, clicked);
        Window window;
        QVERIFY(window.show());
        WorkbenchChipRow* row = window.row;
        const auto at = [row](int chip) {
            return chip >= 0 ? row->chipRect(chip).center()
                             : QPoint(row->chipRect(0).right() + 4, row->chipRect(0).center().y());
        };
        QSignalSpy clicks(row, &WorkbenchChipRow::chipClicked);
        QTest::mousePress(row, button, {}, at(pressOn));
        QCOMPARE(row->pressedChip(), button == Qt::LeftButton ? pressOn : -1);
        QTest::mouseMove(row, at(releaseOn));
        QTest::mouseRelease(row, button, {}, at(releaseOn));
        QCOMPARE(row->pressedChip(), -1);
        QCOMPARE(clicks.size(), clicked >= 0 ? 1 : 0);
        if (clicked >= 0) {
            QCOMPARE(clicks.constFirst().constFirst().value<WorkbenchItem>(), row->chips().at(clicked).item());
            QCOMPARE(row->currentChip(), clicked);
        }
    }

    // Chips of three in a row, 0 1 2 / 3 4 5 / 6 7 8.
    void keys_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<int>("to");
        QTest::newRow("right") << 0 << Qt::Key_Right << 1;
        QTest::newRow("right, to the next row") << 2 << Qt::Key_Right << 3;
        QTest::newRow("right at the last") << 8 << Qt::Key_Right << 8;
        QTest::newRow("left") << 4 << Qt::Key_Left << 3;
        QTest::newRow("left at the first") << 0 << Qt::Key_Left << 0;
        QTest::newRow("down") << 1 << Qt::Key_Down << 4;
        QTest::newRow("down in the last row") << 7 << Qt::Key_Down << 7;
        QTest::newRow("up") << 5 << Qt::Key_Up << 2;
        QTest::newRow("up in the first row") << 1 << Qt::Key_Up << 1;
        QTest::newRow("home") << 5 << Qt::Key_Home << 0;
        QTest::newRow("end") << 2 << Qt::Key_End << 8;
    }
    void keys() {
        QFETCH(int, from);
        QFETCH(Qt::Key, key);
        QFETCH(int, to);
        Window window;
        QVERIFY(window.show());
        window.row->setFocus(Qt::TabFocusReason);
        window.row->setCurrentChip(from);
        QSignalSpy clicks(window.row, &WorkbenchChipRow::chipClicked);
        QTest::keyClick(window.row, key);
        QCOMPARE(window.row->currentChip(), to);
        QCOMPARE(clicks.size(), 0);
        QVERIFY(window.row->hasFocus());
    }

    // Space, Enter and Return click the current chip once, also when held down.
    void pressKeys_data() {
        QTest::addColumn<Qt::Key>("key");
        QTest::newRow("Space") << Qt::Key_Space;
        QTest::newRow("Enter") << Qt::Key_Enter;
        QTest::newRow("Return") << Qt::Key_Return;
    }
    void pressKeys() {
        QFETCH(Qt::Key, key);
        Window window;
        QVERIFY(window.show());
        window.row->setFocus(Qt::TabFocusReason);
        window.row->setCurrentChip(4);
        QSignalSpy clicks(window.row, &WorkbenchChipRow::chipClicked);
        QTest::keyClick(window.row, key);
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(clicks.constFirst().constFirst().value<WorkbenchItem>(), window.row->chips().at(4).item());
        QTest::keyPress(window.row, key);
        QKeyEvent repeat(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Space ? QStringLiteral(" ") : QString(),
                         true);
        QCoreApplication::sendEvent(window.row, &repeat);
        QTest::keyRelease(window.row, key);
        QCOMPARE(clicks.size(), 2);
    }

    // The row is one Tab stop: Tab comes in on the first chip, ringed, and goes on past the row;
    // Backtab comes back to the chip the keyboard was on. A click moves the current chip and
    // takes the ring away.
    void oneTabStop() {
        Window window;
        QVERIFY(window.show());
        WorkbenchChipRow* row = window.row;
        const QImage plain = row->grab().toImage();
        window.before->setFocus(Qt::TabFocusReason);

        QTest::keyClick(window.before, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), row);
        QCOMPARE(row->currentChip(), 0);
        QVERIFY(FocusRing::visible(row));
        QVERIFY(row->grab().toImage() != plain);
        saveScreenshot(lightAndDark(&window.widget), QStringLiteral("workbench-chips-focus"));

        QTest::keyClick(row, Qt::Key_Right);
        QTest::keyClick(row, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), window.after);
        QTest::keyClick(window.after, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), row);
        QCOMPARE(row->currentChip(), 1);

        QTest::mouseClick(row, Qt::LeftButton, {}, row->chipRect(7).center());
        QCOMPARE(row->currentChip(), 7);
        QVERIFY(!FocusRing::visible(row));
        settle();
        QCOMPARE(row->grab().toImage(), plain);
    }

    // The current chip stays on its item when the row gets new chips; when its item went, or was
    // clicked into another kind (a shown value), at its place.
    void theCurrentChipFollowsItsItem() {
        WorkbenchChipRow row;
        row.resize(600, 200);
        const QList<WorkbenchChip> chips = chipsOf(QStringLiteral("Anna"), 5);
        row.setChips(chips);
        row.setCurrentChip(3);
        row.setChips(chipsOf(QStringLiteral("Ewa"), 2) + chips);
        QCOMPARE(row.currentChip(), 5);
        QCOMPARE(row.chips().at(5).item(), chips.at(3).item());

        QList<WorkbenchChip> shown = row.chips();
        shown[5] =
            WorkbenchChip(WorkbenchItem{chips.at(3).item().value, std::nullopt, QStringLiteral("Restored")}, false);
        row.setChips(shown);
        QCOMPARE(row.currentChip(), 5);

        row.setChips(chips.mid(0, 2));
        QCOMPARE(row.currentChip(), 1);
        row.setChips({});
        QCOMPARE(row.currentChip(), -1);
    }

    void hoverHelp() {
        Window window;
        QVERIFY(window.show());
        WorkbenchChipRow* row = window.row;
        const QPoint onChip = row->chipRect(2).center();
        QHelpEvent onIt(QEvent::ToolTip, onChip, row->mapToGlobal(onChip));
        QCoreApplication::sendEvent(row, &onIt);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QStringLiteral("Show “Anna 002” to the AI"));

        const QPoint between(row->chipRect(0).right() + 4, row->chipRect(0).center().y());
        QHelpEvent offIt(QEvent::ToolTip, between, row->mapToGlobal(between));
        QCoreApplication::sendEvent(row, &offIt);
        QVERIFY(!offIt.isAccepted());
        QTRY_VERIFY(!QToolTip::isVisible());
    }

    // Screen readers get the placed chips as buttons, named by their texts and described by
    // their hover help, that press; the focused one is the current chip.
    void accessible() {
        Window window;
        QVERIFY(window.show());
        WorkbenchChipRow* row = window.row;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(row);
        QVERIFY(face);
        QCOMPARE(face->role(), QAccessible::Grouping);
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Found values"));
        QCOMPARE(face->childCount(), 9);

        QAccessibleInterface* chip = face->child(4);
        QVERIFY(chip && chip->isValid());
        QCOMPARE(chip->role(), QAccessible::Button);
        QCOMPARE(chip->text(QAccessible::Name), QStringLiteral("Person name, Anna 004, [PERSON_104]"));
        QCOMPARE(chip->text(QAccessible::Description), QStringLiteral("Show “Anna 004” to the AI"));
        QCOMPARE(chip->rect(), QRect(row->mapToGlobal(row->chipRect(4).topLeft()), row->chipRect(4).size()));
        QCOMPARE(chip->parent(), face);
        QCOMPARE(face->indexOfChild(chip), 4);
        QCOMPARE(face->childAt(chip->rect().center().x(), chip->rect().center().y()), chip);

        QSignalSpy clicks(row, &WorkbenchChipRow::chipClicked);
        QVERIFY(chip->actionInterface());
        chip->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(clicks.constFirst().constFirst().value<WorkbenchItem>(), row->chips().at(4).item());

        row->setFocus(Qt::TabFocusReason);
        row->setCurrentChip(4);
        QCOMPARE(face->focusChild(), chip);
        QVERIFY(chip->state().focused);
        QVERIFY(!face->child(3)->state().focused);

        L10n::setLanguage(QStringLiteral("pl"));
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Znalezione wartości"));
        L10n::setLanguage(QStringLiteral("en"));

        row->setChips(chipsOf(QStringLiteral("Ewa"), 2));
        QCOMPARE(face->childCount(), 2);
        QCOMPARE(face->child(1)->text(QAccessible::Name), QStringLiteral("Person name, Ewa 001, [PERSON_101]"));
    }
};

QTEST_MAIN(WorkbenchChipRowTest)
#include "tst_workbenchchiprow.moc"

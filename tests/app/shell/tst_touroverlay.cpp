/*
 * Tests the tour card by building a Harness: a 560x420 window holding a TourOverlay over a Tour
 * that stores its state in in-memory defaults. The card's two callbacks increment the steps and
 * samples counters. Each test moves through the tour with goTo or by clicking the card. It then
 * checks the labels, buttons, dots, accessible name and rendered colours, and whether the finished
 * flag was written to the defaults. place() runs after every step change so the card is sized to
 * its new sizeHint before any geometry is read.
 */
#include "FernholmApp/components/controls/PrimaryButton.h"
#include "FernholmApp/components/text/TextLabel.h"
#include "FernholmApp/shell/TourOverlay.h"
#include "FernholmApp/theme/Theme.h"
#include "FernholmKit/presentation/Tour.h"
#include "FernholmKit/text/L10n.h"
#include "app/support/LayoutTesting.h"
#include "app/support/ViewTesting.h"
#include "support/MemoryDefaults.h"

#include <QAccessible>
#include <QTest>

using namespace fernholm;

namespace {

// A window with the card in its bottom-right corner, as the main window lays it.
struct Harness {
    // The card exists before restart() is called, and every test relies on the tour then being
    // active at index 0: walkingThrough clicks forward with no goTo first.
    Harness() {
        window.resize(560, 420);
        card = new TourOverlay(
            tour, [this] { ++steps; }, [this] { ++samples; }, &window);
        tour.restart();
        place();
        window.show();
        window.activateWindow();
    }
    void place() {
        const QSize size = card->sizeHint();
        // The card is anchored 36 px in from the right and bottom edges. With the 340 px width
        // checked below, x = 560 - 36 - 340 = 184.
        card->setGeometry(window.width() - 36 - size.width(), window.height() - 36 - size.height(), size.width(),
                          size.height());
        test::settle();
    }
    // Only moves forward with next(), so an index at or below the current one leaves the tour
    // where it is. These direct next() calls do not touch steps: skipping and
    // sampleFileStaysOnTheStep call goTo and still expect steps to be 0.
    void goTo(int index) {
        while (tour.index() < index) {
            tour.next();
        }
        place();
    }

    // defaults must be declared before tour, since tour is built from it and members are
    // initialised in declaration order.
    test::MemoryDefaults defaults;
    Tour tour{defaults};
    QWidget window;
    // Parented to window, which owns and deletes it.
    TourOverlay* card = nullptr;
    // Counts moves made through the card's own forward and back buttons. backToTheFirstStep
    // expects a back click to count as well.
    int steps = 0;
    int samples = 0;
};

// Returns the accessible Name, which the dots widget sets to a "Tour step N of 5" phrase.
QString spoken(QWidget* widget) {
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

} // namespace

class TourOverlayTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        test::useBundledResources();
        L10n::setLanguage(QStringLiteral("en"));
    }

    void cardPerStep_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("sample");
        QTest::addColumn<bool>("back");
        QTest::addColumn<QString>("forward");
        // Back is hidden only on the first step, the sample button shows only on step 2, and the
        // last step's forward button reads Done instead of Next.
        QTest::newRow("home") << 0 << "Protection at a glance" << false << false << "Next";
        QTest::newRow("test") << 1 << "Try it on a prompt" << false << true << "Next";
        QTest::newRow("studio") << 2 << "Try a document" << true << true << "Next";
        QTest::newRow("redaction") << 3 << "Your own rules" << false << true << "Next";
        QTest::newRow("sites") << 4 << "Which sites are covered" << false << true << "Done";
    }
    void cardPerStep() {
        QFETCH(int, index);
        QFETCH(QString, title);
        QFETCH(bool, sample);
        QFETCH(bool, back);
        QFETCH(QString, forward);
        Harness h;
        h.goTo(index);
        QCOMPARE(h.card->titleLabel()->text(), title);
        QCOMPARE(h.card->bodyLabel()->text(), h.tour.step().copy().body);
        QCOMPARE(h.card->sampleButton()->isVisible(), sample);
        QCOMPARE(h.card->backButton()->isVisible(), back);
        QCOMPARE(h.card->forwardButton()->title(), forward);
        // The spoken step number is 1-based, so index 2 must read "Tour step 3 of 5".
        QCOMPARE(spoken(h.card->dots()), QStringLiteral("Tour step %1 of 5").arg(index + 1));
        QCOMPARE(h.card->width(), 340);
        // Nothing on the card is ever disabled.
        for (QAbstractButton* button : h.card->findChildren<QAbstractButton*>()) {
            QVERIFY(button->isEnabled());
        }
        // Only the current dot is filled with the token colour; the sample button sits above the
        // button row.
        const QImage image = test::render(h.card->dots(), ColorScheme::light, 2.0, false);
        for (int i = 0; i < 5; ++i) {
            const QColor centre = test::sample(image, h.card->dots()->dotRect(i).center());
            QCOMPARE(test::near(centre, Theme::token.resolve(ColorScheme::light), 12), i == index);
        }
        if (sample) {
            // This uses Qt's inclusive geometry edges, so strict less-than and greater-than mean
            // no overlap.
            QVERIFY(h.card->sampleButton()->geometry().bottom() < h.card->forwardButton()->geometry().top());
            QVERIFY(h.card->sampleButton()->geometry().top() > h.card->bodyLabel()->geometry().bottom());
        }
        // The card grows to its text: the body is not cut.
        QVERIFY(!h.card->bodyLabel()->isTruncated());
    }

    void walkingThrough() {
        Harness h;
        // Four forward clicks move the tour from index 0 to 4, and steps rises with each one. The
        // flag stays unset until the fifth click on Done ends the tour.
        for (int i = 0; i < 4; ++i) {
            QTest::mouseClick(h.card->forwardButton(), Qt::LeftButton);
            QCOMPARE(h.tour.index(), i + 1);
            QCOMPARE(h.steps, i + 1);
        }
        QVERIFY(!h.defaults.value(Tour::flagKey).toBool());
        QTest::mouseClick(h.card->forwardButton(), Qt::LeftButton);
        QVERIFY(!h.tour.isActive());
        QVERIFY(h.defaults.value(Tour::flagKey).toBool());
        QCOMPARE(h.steps, 5);
    }

    void backToTheFirstStep() {
        Harness h;
        h.goTo(1);
        QTest::mouseClick(h.card->backButton(), Qt::LeftButton);
        // Going back still counts as a step, and the tour stays active.
        QCOMPARE(h.tour.index(), 0);
        QCOMPARE(h.steps, 1);
        QVERIFY(h.card->backButton()->isHidden());
        QVERIFY(h.tour.isActive());
    }

    void skipping_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("escape");
        QTest::newRow("button, first step") << 0 << false;
        QTest::newRow("button, last step") << 4 << false;
        QTest::newRow("escape") << 2 << true;
    }
    void skipping() {
        QFETCH(int, index);
        QFETCH(bool, escape);
        Harness h;
        h.goTo(index);
        // Waits for the window to be active before clicking or sending Escape to it.
        QVERIFY(QTest::qWaitForWindowActive(&h.window));
        if (escape) {
            QTest::keyClick(&h.window, Qt::Key_Escape);
        } else {
            QTest::mouseClick(h.card->skipButton(), Qt::LeftButton);
        }
        // Skipping, by button or by Escape, ends the tour at the index it was on, writes the flag
        // and fires no step callback.
        QVERIFY(!h.tour.isActive());
        QCOMPARE(h.tour.index(), index);
        QVERIFY(h.defaults.value(Tour::flagKey).toBool());
        QCOMPARE(h.steps, 0);
    }

    void escapeIsIgnoredOnceHidden() {
        Harness h;
        QVERIFY(QTest::qWaitForWindowActive(&h.window));
        h.card->hide();
        // With the card hidden, Escape leaves the tour active. The flag is never written, so the
        // value is invalid rather than false.
        QTest::keyClick(&h.window, Qt::Key_Escape);
        QVERIFY(h.tour.isActive());
        QVERIFY(!h.defaults.value(Tour::flagKey).isValid());
    }

    void sampleFileStaysOnTheStep() {
        Harness h;
        h.goTo(2);
        // The sample button fires only the samples callback and leaves the tour where it was.
        QTest::mouseClick(h.card->sampleButton(), Qt::LeftButton);
        QCOMPARE(h.samples, 1);
        QCOMPARE(h.tour.index(), 2);
        QVERIFY(h.tour.isActive());
        QCOMPARE(h.steps, 0);
    }

    void onlyTheCardTakesClicks() {
        Harness h;
        // The card sits in the bottom-right corner, so a point near the top-left must hit no child
        // at all. This shows the card does not cover the whole window.
        QCOMPARE(h.window.childAt(QPoint(10, 10)), nullptr);
        QWidget* hit = h.window.childAt(h.card->geometry().center());
        QVERIFY(hit == h.card || h.card->isAncestorOf(hit));
    }

    void screenshots() {
        for (const QString& language : {QStringLiteral("en"), QStringLiteral("pl")}) {
            L10n::setLanguage(language);
            for (int index = 0; index < 5; ++index) {
                Harness h;
                h.goTo(index);
                // Truncation is checked again for each language, since the Polish text can run to
                // a different length.
                QVERIFY(!h.card->bodyLabel()->isTruncated());
                QVERIFY(!test::saveScreenshot(test::lightAndDark(&h.window),
                                              QStringLiteral("tour-%1-%2").arg(index).arg(language))
                             .isEmpty());
            }
        }
        // Restores English for any test slot that runs after this one.
        L10n::setLanguage(QStringLiteral("en"));
    }
};

QTEST_MAIN(TourOverlayTest)
#include "tst_touroverlay.moc"

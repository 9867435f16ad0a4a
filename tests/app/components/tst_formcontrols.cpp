#include "FernholmApp/components/controls/CheckBox.h"
#include "FernholmApp/components/controls/Disclosure.h"
#include "FernholmApp/components/controls/Motion.h"
#include "FernholmApp/components/controls/PlainTextEditor.h"
#include "FernholmApp/components/controls/Spinner.h"
#include "FernholmApp/components/text/SelectableText.h"
#include "FernholmApp/theme/Fonts.h"
#include "FernholmApp/theme/TextPainting.h"
#include "FernholmApp/theme/Theme.h"
#include "app/support/LayoutTesting.h"
#include "app/support/PixelProbes.h"
#include "app/support/UsersText.h"
#include "app/support/ViewTesting.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

using namespace fernholm;

Q_DECLARE_METATYPE(fernholm::ColorScheme)
Q_DECLARE_METATYPE(fernholm::Spinner::Size)

namespace {

// The pieces of a paragraph laid out shaped: what its layout's formats leave with shaping.
QStringList shapedPieces(const QTextBlock& block) {
    QList<bool> without(block.length(), false);
    for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
        if (range.format.fontStyleStrategy() & QFont::PreferNoShaping) {
            for (int i = range.start; i < range.start + range.length; ++i) {
                without[i] = true;
            }
        }
    }
    QStringList pieces;
    QString piece;
    const QString text = block.text();
    for (int i = 0; i < text.size(); ++i) {
        if (!without.at(i)) {
            piece += text.at(i);
        } else if (!piece.isEmpty()) {
            pieces << piece;
            piece.clear();
        }
    }
    if (!piece.isEmpty()) {
        pieces << piece;
    }
    return pieces;
}

// The lines of every paragraph of `editor`, as where each starts, laid out first.
QList<QList<int>> lineStarts(const PlainTextEditor& editor) {
    QList<QList<int>> out;
    for (QTextBlock block = editor.document()->begin(); block.isValid(); block = block.next()) {
        editor.document()->documentLayout()->blockBoundingRect(block);
        QList<int> starts;
        for (int i = 0; i < block.layout()->lineCount(); ++i) {
            starts << block.layout()->lineAt(i).textStart();
        }
        out << starts;
    }
    return out;
}

// A window holding `widget` at the top, `width` wide, shown.
struct Window {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QVBoxLayout* layout = new QVBoxLayout(window.get());

    explicit Window(QWidget* widget, int width = 320, int height = 400) {
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(widget);
        layout->addStretch(1);
        window->resize(width, height);
        window->show();
    }
    bool exposed() { return QTest::qWaitForWindowExposed(window.get()); }
};

QColor surfaceColor(ColorScheme scheme) {
    return Theme::background.resolve(scheme);
}

} // namespace

class FormControlsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { test::useBundledResources(); }
    void cleanup() { Motion::setEnabled(false); }

    // --- Spinner ---

    void spinnerTurns_data() {
        QTest::addColumn<bool>("animations");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("turning");
        QTest::newRow("shown, animations on") << true << true << true;
        QTest::newRow("hidden, animations on") << true << false << false;
        QTest::newRow("shown, animations off") << false << true << false;
    }

    // It turns only while someone can see it, and never in a run without animations.
    void spinnerTurns() {
        QFETCH(bool, animations);
        QFETCH(bool, visible);
        QFETCH(bool, turning);
        Motion::setEnabled(animations);
        auto* spinner = new Spinner(Spinner::Size::small, Theme::faint);
        spinner->setVisible(visible);
        Window window(spinner);
        QVERIFY(window.exposed());
        QCOMPARE(spinner->isTurning(), turning);
        if (turning) {
            QTRY_VERIFY(spinner->step() >= 2);
            // Hidden again, it stops.
            spinner->hide();
            QVERIFY(!spinner->isTurning());
            // And a hidden window stops it too.
            spinner->show();
            QVERIFY(spinner->isTurning());
            window.window->hide();
            QVERIFY(!spinner->isTurning());
        } else {
            QCOMPARE(spinner->step(), 0);
        }
    }

    void spinnerLook_data() {
        QTest::addColumn<Spinner::Size>("size");
        QTest::addColumn<int>("side");
        QTest::addColumn<ColorScheme>("scheme");
        QTest::newRow("small, light") << Spinner::Size::small << 16 << ColorScheme::light;
        QTest::newRow("smallest, dark") << Spinner::Size::smallest << 11 << ColorScheme::dark;
    }

    // Its size, and the leading spoke (straight up) drawn in the colour given, the others fainter.
    void spinnerLook() {
        QFETCH(Spinner::Size, size);
        QFETCH(int, side);
        QFETCH(ColorScheme, scheme);
        Spinner spinner(size, Theme::ink);
        QCOMPARE(spinner.sizeHint(), QSize(side, side));
        spinner.resize(spinner.sizeHint());
        const QImage image = test::render(&spinner, scheme, 4);
        const QColor ink = Theme::ink.resolve(scheme);
        const QColor back = surfaceColor(scheme);
        const QRectF top(side / 2.0 - 1, 0, 2, side / 4.0);
        FERNHOLM_COMPARE_COLOR(test::mostDistinct(image, top, back), ink, 40);
        // The spoke just ahead of it (one o'clock) ends the fading trail: drawn, but faint.
        const QRectF ahead(side * 0.62, side * 0.12, side * 0.16, side * 0.2);
        const QColor faded = test::mostDistinct(image, ahead, back);
        QVERIFY(test::hasInk(image, ahead, back));
        QVERIFY2(!test::near(faded, ink, 40), qPrintable(test::describe(faded)));
        QCOMPARE(QAccessible::queryAccessibleInterface(&spinner)->role(), QAccessible::ProgressBar);
    }

    // --- Plain-text editor ---

    void placeholder_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<ColorScheme>("scheme");
        QTest::newRow("empty, light") << "" << true << ColorScheme::light;
        QTest::newRow("empty, dark") << "" << true << ColorScheme::dark;
        QTest::newRow("a space") << " " << false << ColorScheme::light;
        QTest::newRow("a line break") << "\n" << false << ColorScheme::light;
        QTest::newRow("text") << "x" << false << ColorScheme::light;
    }

    // The placeholder shows for zero characters only, in the faint colour, where the text starts.
    void placeholder() {
        QFETCH(QString, text);
        QFETCH(bool, shown);
        QFETCH(ColorScheme, scheme);
        auto* editor = new PlainTextEditor(Fonts::sans(15), QStringLiteral("Paste or write what you want to ask…"));
        editor->setMinimumHeight(120);
        editor->setText(text);
        Window window(editor);
        QVERIFY(window.exposed());
        QCOMPARE(editor->showsPlaceholder(), shown);

        const QImage image = test::render(editor, scheme);
        const qreal line = Text::lineHeight(Fonts::sans(15));
        // The first words of the placeholder; the text "x" lies left of this area.
        const QRectF words(PlainTextEditor::textInset + 20, 0, 120, line);
        const QColor back = surfaceColor(scheme);
        if (shown) {
            FERNHOLM_COMPARE_COLOR(test::mostDistinct(image, words, back), Theme::faint.resolve(scheme), 24);
            // Nothing left of where the text starts.
            QVERIFY(!test::hasInk(image, QRectF(0, 0, PlainTextEditor::textInset - 1, line), back));
        } else {
            QVERIFY(!test::hasInk(image, words, back));
        }
    }

    // Text in the theme's ink, in the scheme the editor is drawn in.
    void editorText_data() {
        QTest::addColumn<ColorScheme>("scheme");
        QTest::newRow("light") << ColorScheme::light;
        QTest::newRow("dark") << ColorScheme::dark;
    }

    void editorText() {
        QFETCH(ColorScheme, scheme);
        auto* editor = new PlainTextEditor(Fonts::sans(15));
        editor->setText(QStringLiteral("MMMMMMMM"));
        Window window(editor);
        QVERIFY(window.exposed());
        const QImage image = test::render(editor, scheme);
        const QRectF firstLine(PlainTextEditor::textInset, 0, 80, Text::lineHeight(Fonts::sans(15)));
        FERNHOLM_COMPARE_COLOR(test::mostDistinct(image, firstLine, surfaceColor(scheme)), Theme::ink.resolve(scheme),
                               24);
    }

    // The user's changes are reported, the caller's are not; an equal text leaves the cursor alone.
    void editsAreReported() {
        auto* editor = new PlainTextEditor(Fonts::sans(14), QStringLiteral("Describe it"));
        Window window(editor);
        window.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.window.get()));
        QSignalSpy edited(editor, &PlainTextEditor::textEdited);
        editor->setText(QStringLiteral("Hello"));
        QCOMPARE(edited.count(), 0);

        editor->moveCursor(QTextCursor::End);
        QTest::keyClicks(editor, QStringLiteral(" you"));
        QCOMPARE(edited.count(), 4);
        QCOMPARE(edited.last().at(0).toString(), QStringLiteral("Hello you"));
        QTest::keyClick(editor, Qt::Key_Backspace);
        QCOMPARE(edited.last().at(0).toString(), QStringLiteral("Hello yo"));

        editor->moveCursor(QTextCursor::Start);
        editor->setText(QStringLiteral("Hello yo"));
        QCOMPARE(editor->textCursor().position(), 0);
        QCOMPARE(edited.count(), 5);

        // A click on the placeholder reaches the editor.
        editor->setText(QString());
        editor->clearFocus();
        QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, QPoint(30, 8));
        QVERIFY(editor->hasFocus());
    }

    // A run without white space (a pasted key, an address, a blob) breaks anywhere by itself, at
    // any length; the words of its own paragraph around it and the other paragraphs keep to their
    // boundaries, and typing and deleting work on throughout.
    void aLongRun_data() {
        QTest::addColumn<QString>("run");
        QTest::addColumn<int>("unbreakableFrom"); // where the run has no break opportunity left
        QTest::newRow("a base64 attachment of 5,000 characters") << test::base64Run(5'000) << 0;
        QTest::newRow("a run of 20,000 characters") << test::base64Run(20'000) << 0;
        const QString address = QStringLiteral("https://example.org/szukaj?q=");
        QTest::newRow("a web address of 5,000 characters")
            << address + test::base64Run(5'000 - int(address.size())) << int(address.size());
        QTest::newRow("a run of 200,000 characters") << test::base64Run(200'000) << 0;
        QTest::newRow("a hex dump of 100,000 characters, no break opportunity in it")
            << QStringLiteral("0123456789abcdef").repeated(6'250) << 0;
    }

    void aLongRun() {
        QFETCH(QString, run);
        QFETCH(int, unbreakableFrom);
        auto* editor = new PlainTextEditor(Fonts::sans(14));
        Window window(editor, 300, 400);
        QVERIFY(window.exposed());
        const QString words = QStringLiteral("Zażółć gęślą jaźń\n");
        const QString before = QStringLiteral("word ");
        const QString after = QStringLiteral(" – napisała Zofia Wójcik 👍 גם");
        const QString shortRun = QString(200, u'x');
        editor->setText(words + before + shortRun + after + u'\n' + words);
        const QTextDocument* document = editor->document();
        // Where each line of a paragraph starts.
        const auto lineStarts = [document](int paragraph) {
            const QTextBlock block = document->findBlockByNumber(paragraph);
            document->documentLayout()->blockBoundingRect(block);
            QList<int> starts;
            for (int i = 0; i < block.layout()->lineCount(); ++i) {
                starts.append(block.layout()->lineAt(i).textStart());
            }
            return starts;
        };
        // The words after the run stand whole: no line starts inside one of them.
        const auto afterIsWhole = [&lineStarts, &after](int runEnd) {
            const QList<int> starts = lineStarts(1);
            return std::none_of(starts.cbegin(), starts.cend(), [&](int start) {
                return start > runEnd && start < runEnd + after.size() && !after.at(start - runEnd - 1).isSpace();
            });
        };
        QTRY_COMPARE(lineStarts(1).value(1), 5); // "word " alone: the short run starts a line of its own
        QVERIFY(afterIsWhole(int(before.size() + shortRun.size())));

        // Pasted over the short run.
        QTextCursor paste(editor->document());
        paste.setPosition(int(words.size() + before.size()));
        paste.setPosition(int(words.size() + before.size() + shortRun.size()), QTextCursor::KeepAnchor);
        editor->setTextCursor(paste);
        editor->setFocus();
        editor->insertPlainText(run);
        QCoreApplication::processEvents();
        // The line before the run ends at a break opportunity, not inside "word" nor filled up
        // with the run's first characters; the run breaks anywhere: its lines are full, though
        // base64 can break after a slash or a plus sign. Broken at those, many would end short.
        // So at any width the window is given.
        const qreal widestCharacter = QFontMetricsF(editor->font()).horizontalAdvance(u'W');
        const auto runBreaksAnywhere = [&] {
            const int secondLine = lineStarts(1).value(1);
            if (secondLine < 5 || secondLine > 5 + unbreakableFrom) {
                qWarning() << "the second line starts at" << secondLine;
                return false;
            }
            const QTextLayout* lines = document->findBlockByNumber(1).layout();
            for (int i = 1; i <= 10; ++i) {
                if (lines->lineAt(i).naturalTextWidth() <= editor->viewport()->width() - widestCharacter) {
                    qWarning() << "line" << i << "is short at" << editor->viewport()->width();
                    return false;
                }
            }
            return true;
        };
        QVERIFY(runBreaksAnywhere());
        window.window->resize(240, 400);
        QTRY_VERIFY(editor->viewport()->width() < 240);
        QVERIFY(runBreaksAnywhere());
        QVERIFY(afterIsWhole(int(before.size() + run.size())));
        // The paragraphs before and after keep their words.
        QCOMPARE(lineStarts(0), QList<int>{0});
        QCOMPARE(lineStarts(2), QList<int>{0});
        QTest::keyClicks(editor, QStringLiteral("zz"));
        QVERIFY(editor->text().contains(run + QStringLiteral("zz") + after));

        // Deleted and typed over: the short run is laid out as before.
        QTextCursor select = editor->textCursor();
        select.setPosition(int(words.size() + before.size()));
        select.setPosition(int(words.size() + before.size() + run.size() + 2), QTextCursor::KeepAnchor);
        editor->setTextCursor(select);
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClicks(editor, shortRun);
        QCOMPARE(editor->text(), words + before + shortRun + after + u'\n' + words);
        QTRY_COMPARE(lineStarts(1).value(1), 5);
        QVERIFY(afterIsWhole(int(before.size() + shortRun.size())));
    }

    // A paragraph longer than Text::longParagraph (a pasted document without line breaks) is laid
    // out without shaping but for the words that need it, so that a keystroke does not shape it
    // all again; short paragraphs are shaped as usual. The text itself is untouched.
    void shapingPerParagraphAndWord_data() {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QStringList>("shaped"); // what of the long paragraph keeps its shaping
        const QString words = QStringLiteral("Zofia Wójcik napisała do Marka. ");
        const QString longOne = words.repeated(int(Text::longParagraph / words.size()) + 1);
        QTest::newRow("short paragraphs with emoji")
            << (words + test::shapedEmoji() + u'\n').repeated(500) << QStringList();
        QTest::newRow("one long paragraph") << longOne << QStringList();
        QTest::newRow("a long paragraph with an emoji and a Hebrew word")
            << longOne + QStringLiteral("ok") + test::shapedEmoji() + QStringLiteral(" (\u05E9\u05DC\u05D5\u05DD) ") +
                   longOne
            << QStringList{QStringLiteral("ok") + test::shapedEmoji(), QStringLiteral("(\u05E9\u05DC\u05D5\u05DD)")};
        QTest::newRow("a long run without spaces") << QString(Text::longParagraph + 1, u'x') << QStringList();
        QTest::newRow("a long paragraph in Arabic")
            << QStringLiteral("مرحبا بالعالم ").repeated(int(Text::longParagraph / 14) + 1)
            << QStringLiteral("مرحبا بالعالم ").repeated(int(Text::longParagraph / 14) + 1).trimmed().split(u' ');
    }

    void shapingPerParagraphAndWord() {
        QFETCH(QString, pasted);
        QFETCH(QStringList, shaped);
        auto* editor = new PlainTextEditor(Fonts::sans(14));
        Window window(editor, 300, 400);
        QVERIFY(window.exposed());
        editor->setFocus();
        editor->setText(QStringLiteral("Dear team,\n"));
        editor->moveCursor(QTextCursor::End);
        editor->insertPlainText(pasted);
        for (QTextBlock block = editor->document()->begin(); block.isValid(); block = block.next()) {
            if (block.length() - 1 <= Text::longParagraph) {
                QVERIFY(block.layout()->formats().isEmpty());
                continue;
            }
            QStringList pieces = shapedPieces(block);
            for (QString& piece : pieces) {
                piece = piece.trimmed();
            }
            pieces.removeAll(QString());
            QCOMPARE(pieces, shaped);
        }
        QCOMPARE(editor->document()->defaultFont().styleStrategy() & QFont::PreferNoShaping, 0);
        QTest::keyClicks(editor, QStringLiteral("ok"));
        QCOMPARE(editor->text(), QStringLiteral("Dear team,\n") + pasted + QStringLiteral("ok"));

        // Cutting the pasted text away leaves nothing laid out without shaping.
        QTextCursor cut = editor->textCursor();
        cut.setPosition(11);
        cut.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        editor->setTextCursor(cut);
        QTest::keyClick(editor, Qt::Key_Delete);
        QCOMPARE(editor->text(), QStringLiteral("Dear team,\n"));
        for (QTextBlock block = editor->document()->begin(); block.isValid(); block = block.next()) {
            QVERIFY(block.layout()->formats().isEmpty());
        }
    }

    // An emoji (or a letter that needs shaping) typed into a long paragraph is shaped with its
    // word, and nothing else of the paragraph changes: its lines are those of an editor given the
    // typed text afresh, the rest still without shaping.
    void typedIntoALongParagraph_data() {
        QTest::addColumn<int>("at"); // thousandths of the paragraph
        QTest::addColumn<QString>("typed");
        QTest::newRow("an emoji in the middle") << 500 << test::shapedEmoji();
        QTest::newRow("an emoji at the end") << 1000 << QStringLiteral(" ") + test::shapedEmoji();
        QTest::newRow("an emoji at the start") << 0 << test::shapedEmoji() + QStringLiteral(" ");
        QTest::newRow("a Hebrew letter") << 500 << QStringLiteral("\u05E9");
        QTest::newRow("a combining accent") << 500 << QStringLiteral("\u0301");
    }

    void typedIntoALongParagraph() {
        QFETCH(int, at);
        QFETCH(QString, typed);
        const QString prose = test::UsersText::prose(30'000, test::UsersText::Breaks::oneLine).before;
        auto* editor = new PlainTextEditor(Fonts::sans(14));
        Window window(editor, 300, 400);
        QVERIFY(window.exposed());
        editor->setText(prose);
        editor->setFocus();
        QTextCursor place(editor->document());
        place.setPosition(int(prose.size()) * at / 1000);
        if (at > 0 && at < 1000) {
            place.movePosition(QTextCursor::EndOfWord);
        }
        editor->setTextCursor(place);
        const int position = place.position();
        // As a keyboard or an input method hands it over: one key with the text.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed);
        QCoreApplication::sendEvent(editor, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, typed);
        QCoreApplication::sendEvent(editor, &release);
        QCoreApplication::processEvents();
        const QString expected = prose.left(position) + typed + prose.mid(position);
        QCOMPARE(editor->text(), expected);

        // The word it went into is shaped, with it.
        const QTextBlock block = editor->document()->firstBlock();
        const QStringList pieces = shapedPieces(block);
        const auto holds = [&](const QString& piece) {
            return piece.contains(typed.trimmed());
        };
        QVERIFY(std::any_of(pieces.cbegin(), pieces.cend(), holds));
        qsizetype shapedLength = 0;
        for (const QString& piece : pieces) {
            shapedLength += piece.size();
        }
        QVERIFY2(shapedLength < expected.size() / 10, qPrintable(QString::number(shapedLength)));

        // Laid out as an editor given that text afresh.
        auto* fresh = new PlainTextEditor(Fonts::sans(14));
        Window freshWindow(fresh, 300, 400);
        QVERIFY(freshWindow.exposed());
        fresh->setText(expected);
        QTRY_COMPARE(fresh->viewport()->width(), editor->viewport()->width());
        QCOMPARE(shapedPieces(fresh->document()->firstBlock()), pieces);
        QCOMPARE(lineStarts(*fresh), lineStarts(*editor));
    }

    // A long paragraph keeps its layout between paints (working out where a caret goes in it
    // would otherwise go through the whole paragraph again); an edit still lays it out afresh:
    // after each, its lines and carets are those of an editor given the edited text.
    void aLongParagraphIsLaidOutAfreshAfterAnEdit_data() {
        QTest::addColumn<int>("from"); // where the edit starts, in units of the long paragraph from its start
        QTest::addColumn<int>("to");   // the end of what it replaces, -1 for nothing
        QTest::addColumn<QString>("typed");
        QTest::newRow("typed at its end") << 1000 << -1 << QStringLiteral("ok");
        QTest::newRow("typed in its middle") << 500 << -1 << QStringLiteral("Anna Kowal");
        QTest::newRow("joined to the paragraph before") << 0 << -1 << QStringLiteral("\b");
        QTest::newRow("split in two") << 500 << -1 << QStringLiteral("\n");
        QTest::newRow("its second half cut") << 500 << 1000 << QString();
    }

    void aLongParagraphIsLaidOutAfreshAfterAnEdit() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, typed);
        const QString before = QStringLiteral("Dear team,\n");
        const QString words = QStringLiteral("Anna Kowal wrote to Marek. ");
        const QString longOne = words.repeated(int(Text::longParagraph / words.size()) + 1);
        auto* editor = new PlainTextEditor(Fonts::sans(14));
        Window window(editor, 300, 400);
        QVERIFY(window.exposed());
        editor->setFocus();
        editor->setText(before + longOne + QStringLiteral("\nRegards"));
        QVERIFY(!editor->document()->findBlockByNumber(1).layout()->formats().isEmpty());
        // Painted, and a caret far into the paragraph placed, so that its layout is in use.
        editor->moveCursor(QTextCursor::End);
        QCoreApplication::processEvents();
        QVERIFY(editor->document()->findBlockByNumber(1).layout()->cacheEnabled());
        QVERIFY(!editor->document()->findBlockByNumber(0).layout()->cacheEnabled());
        const auto at = [&](int thousandths) {
            return int(before.size() + longOne.size() * thousandths / 1000);
        };
        QTextCursor edit(editor->document());
        edit.setPosition(at(from));
        if (to >= 0) {
            edit.setPosition(at(to), QTextCursor::KeepAnchor);
        }
        editor->setTextCursor(edit);
        if (typed == QStringLiteral("\b")) {
            QTest::keyClick(editor, Qt::Key_Backspace);
        } else if (typed == QStringLiteral("\n")) {
            QTest::keyClick(editor, Qt::Key_Return);
        } else if (typed.isEmpty()) {
            QTest::keyClick(editor, Qt::Key_Delete);
        } else {
            QTest::keyClicks(editor, typed);
        }
        QCoreApplication::processEvents();

        auto* fresh = new PlainTextEditor(Fonts::sans(14));
        Window freshWindow(fresh, 300, 400);
        QVERIFY(freshWindow.exposed());
        fresh->setText(editor->text());
        QTRY_COMPARE(fresh->viewport()->width(), editor->viewport()->width()); // its scroll bar shown
        QCOMPARE(fresh->document()->blockCount(), editor->document()->blockCount());
        for (int i = 0; i < editor->document()->blockCount(); ++i) {
            const QTextBlock edited = editor->document()->findBlockByNumber(i);
            const QTextBlock made = fresh->document()->findBlockByNumber(i);
            editor->document()->documentLayout()->blockBoundingRect(edited);
            fresh->document()->documentLayout()->blockBoundingRect(made);
            QCOMPARE(edited.layout()->lineCount(), made.layout()->lineCount());
            QCOMPARE(edited.layout()->formats(), made.layout()->formats());
        }
        const int length = int(editor->text().size());
        for (const int position : {0, length / 3, 2 * length / 3, length - 3, length}) {
            QTextCursor a(editor->document());
            a.setPosition(position);
            QTextCursor b(fresh->document());
            b.setPosition(position);
            QCOMPARE(editor->cursorRect(a).size(), fresh->cursorRect(b).size());
            QCOMPARE(editor->document()->documentLayout()->blockBoundingRect(a.block()).height(),
                     fresh->document()->documentLayout()->blockBoundingRect(b.block()).height());
            QCOMPARE(a.block().layout()->lineForTextPosition(a.positionInBlock()).lineNumber(),
                     b.block().layout()->lineForTextPosition(b.positionInBlock()).lineNumber());
            QCOMPARE(a.block().layout()->lineForTextPosition(a.positionInBlock()).cursorToX(a.positionInBlock()),
                     b.block().layout()->lineForTextPosition(b.positionInBlock()).cursorToX(b.positionInBlock()));
        }
    }

    // Fitted, the editor grows with its lines between its minimum and maximum height, and
    // scrolls beyond.
    void fitsContent() {
        auto* editor = new PlainTextEditor(Fonts::sans(14));
        editor->setMinimumHeight(100);
        editor->setMaximumHeight(200);
        editor->setFitsContent(true);
        Window window(editor, 300, 600);
        QVERIFY(window.exposed());
        QTRY_COMPARE(editor->height(), 100);

        const qreal line = Text::lineHeight(Fonts::sans(14));
        const int lines = int(150 / line);
        editor->setText(QStringList(lines, QStringLiteral("line")).join(QLatin1Char('\n')));
        QTRY_VERIFY(editor->height() > 100);
        QVERIFY2(std::abs(editor->height() - lines * line) <= lines, qPrintable(QString::number(editor->height())));
        QCOMPARE(editor->verticalScrollBar()->maximum(), 0);

        editor->setText(QStringList(40, QStringLiteral("line")).join(QLatin1Char('\n')));
        QTRY_COMPARE(editor->height(), 200);
        QVERIFY(editor->verticalScrollBar()->maximum() > 0);

        // A long paragraph wraps: more lines at a narrower width.
        editor->setText(QStringList(30, QStringLiteral("word")).join(QLatin1Char(' ')));
        QTRY_VERIFY(editor->height() < 200);
        const int wide = editor->height();
        window.window->resize(150, 600);
        QTRY_VERIFY(editor->height() > wide);
    }

    // --- Check box ---

    void checkBoxClicks() {
        auto* box = new CheckBox(QStringLiteral("Operating system"));
        Window window(box);
        QVERIFY(window.exposed());
        QCOMPARE(box->size(), QSize(18, 18));
        QSignalSpy clicked(box, &QAbstractButton::clicked);
        QSignalSpy toggled(box, &QAbstractButton::toggled);
        QVERIFY(!box->isChecked());
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(box->isChecked());
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.last().at(0).toBool(), true);
        QTest::keyClick(box, Qt::Key_Space);
        QVERIFY(!box->isChecked());
        QCOMPARE(clicked.last().at(0).toBool(), false);
        // The caller's change is no click.
        box->setChecked(true);
        QCOMPARE(clicked.count(), 2);
        QCOMPARE(toggled.count(), 3);
        // Disabled, it ignores the user.
        box->setEnabled(false);
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(box->isChecked());
        QCOMPARE(clicked.count(), 2);
    }

    void checkBoxLook_data() {
        QTest::addColumn<ColorScheme>("scheme");
        QTest::addColumn<bool>("checked");
        QTest::newRow("clear, light") << ColorScheme::light << false;
        QTest::newRow("ticked, light") << ColorScheme::light << true;
        QTest::newRow("clear, dark") << ColorScheme::dark << false;
        QTest::newRow("ticked, dark") << ColorScheme::dark << true;
    }

    // Ticked: an accent square with a check mark in the colour on accent. Clear: a surface square
    // with an outline.
    void checkBoxLook() {
        QFETCH(ColorScheme, scheme);
        QFETCH(bool, checked);
        CheckBox box;
        box.setChecked(checked);
        box.resize(box.sizeHint());
        const QImage image = test::render(&box, scheme);
        const QRectF inside = box.boxRect();
        // Near the square's top left corner, inside it: fill only, no check mark.
        const QPointF fillPoint = inside.topLeft() + QPointF(3, 3);
        if (checked) {
            FERNHOLM_COMPARE_COLOR(test::sample(image, fillPoint), Theme::accent.resolve(scheme), 3);
            FERNHOLM_COMPARE_COLOR(
                test::mostDistinct(image, inside.adjusted(4, 4, -4, -4), Theme::accent.resolve(scheme)),
                Theme::onAccent.resolve(scheme), 24);
        } else {
            FERNHOLM_COMPARE_COLOR(test::sample(image, fillPoint), Theme::surface.resolve(scheme), 3);
            const QColor edge = test::over(Theme::fieldEdge.resolve(scheme), Theme::surface.resolve(scheme));
            FERNHOLM_COMPARE_COLOR(test::sample(image, QPointF(inside.center().x(), inside.top() + 0.5)), edge, 6);
        }
    }

    void checkBoxAccessible() {
        auto* box = new CheckBox(QStringLiteral("Recent events (3, tokens only)"));
        Window window(box);
        QVERIFY(window.exposed());
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box);
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::CheckBox);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Recent events (3, tokens only)"));
        QVERIFY(!accessible->state().checked);
        box->setChecked(true);
        QVERIFY(accessible->state().checked);
        QVERIFY(accessible->state().checkable);
    }

    // --- Disclosure ---

    void disclosureOpens() {
        auto* content = new test::Swatch(Theme::surface, QSize(100, 60));
        auto* disclosure = new Disclosure(QStringLiteral("Show exactly what is sent"), Fonts::sans(12), Theme::dim);
        disclosure->setContent(content);
        Window window(disclosure);
        QVERIFY(window.exposed());
        QSignalSpy opened(disclosure, &Disclosure::openChanged);

        // Closed at first: the label row only.
        QVERIFY(!disclosure->isOpen());
        QVERIFY(!content->isVisible());
        const int closedHeight = disclosure->height();
        QCOMPARE(closedHeight, disclosure->header()->height());
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(disclosure->header());
        QCOMPARE(accessible->role(), QAccessible::Button);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Show exactly what is sent"));
        QVERIFY(accessible->state().collapsed);
        QVERIFY(!accessible->state().expanded);

        QTest::mouseClick(disclosure->header(), Qt::LeftButton);
        QVERIFY(disclosure->isOpen());
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.last().at(0).toBool(), true);
        QVERIFY(content->isVisible());
        QTRY_COMPARE(disclosure->height(), closedHeight + 4 + 60);
        QCOMPARE(content->y(), closedHeight + 4);
        QCOMPARE(content->x(), 0);
        QVERIFY(accessible->state().expanded);
        QCOMPARE(static_cast<DisclosureHeader*>(disclosure->header())->turn(), 1.0);

        // The accessibility action closes it again.
        accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(!disclosure->isOpen());
        QVERIFY(!content->isVisible());
        QTRY_COMPARE(disclosure->height(), closedHeight);
    }

    void disclosureLook_data() {
        QTest::addColumn<ColorScheme>("scheme");
        QTest::newRow("light") << ColorScheme::light;
        QTest::newRow("dark") << ColorScheme::dark;
    }

    // The chevron and the label, in the colour given, the chevron pointing to the trailing side
    // while closed and down while open.
    void disclosureLook() {
        QFETCH(ColorScheme, scheme);
        Disclosure disclosure(QStringLiteral("Show exactly what is sent"), Fonts::sans(12), Theme::dim);
        disclosure.resize(disclosure.sizeHint().expandedTo(QSize(260, 0)));
        const QColor back = surfaceColor(scheme);
        const QColor dim = Theme::dim.resolve(scheme);
        const QImage closed = test::render(&disclosure, scheme, 4);
        FERNHOLM_COMPARE_COLOR(test::mostDistinct(closed, QRectF(20, 0, 80, disclosure.height()), back), dim, 24);
        FERNHOLM_COMPARE_COLOR(test::mostDistinct(closed, QRectF(0, 0, 9, disclosure.height()), back), dim, 40);

        // Pointing right, its tip is at mid-height and its arms reach up and down on the left;
        // pointing down, its tip is at the bottom middle. Compare the ink in the top right of the
        // chevron's square: present only when open.
        const qreal side = std::round(QFontInfo(Fonts::sans(12)).pixelSize() * 0.75);
        const QPointF square(0, Text::lineHeight(Fonts::sans(12)) / 2 - side / 2);
        const QRectF topRight = QRectF(0.75 * side, 0.3 * side, 0.15 * side, 0.12 * side).translated(square);
        const QRectF bottomLeft = QRectF(0.3 * side, 0.72 * side, 0.15 * side, 0.13 * side).translated(square);
        QVERIFY(!test::hasInk(closed, topRight, back));
        QVERIFY(test::hasInk(closed, bottomLeft, back));
        disclosure.setOpen(true);
        const QImage open = test::render(&disclosure, scheme, 4);
        QVERIFY(test::hasInk(open, topRight, back));
        QVERIFY(!test::hasInk(open, bottomLeft, back));
    }

    // All of them in both schemes, enlarged, for people to look at.
    void screenshot() {
        QWidget sheet;
        auto* column = new QVBoxLayout(&sheet);
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(10);
        auto* spinners = new QHBoxLayout;
        spinners->setSpacing(10);
        spinners->addWidget(new Spinner(Spinner::Size::small, Theme::faint));
        spinners->addWidget(new Spinner(Spinner::Size::smallest, Theme::ink));
        auto* ticked = new CheckBox;
        ticked->setChecked(true);
        spinners->addWidget(ticked);
        spinners->addWidget(new CheckBox);
        auto* disabled = new CheckBox;
        disabled->setChecked(true);
        disabled->setEnabled(false);
        spinners->addWidget(disabled);
        spinners->addStretch(1);
        column->addLayout(spinners);
        auto* placeholder =
            new PlainTextEditor(Fonts::sans(14), QStringLiteral("Paste the reply with [tokens] in it…"));
        placeholder->setFixedHeight(40);
        column->addWidget(placeholder);
        auto* editor = new PlainTextEditor(Fonts::sans(14));
        editor->setText(QStringLiteral("A text the user wrote,\nover two lines."));
        editor->setFixedHeight(44);
        column->addWidget(editor);
        // A pasted key breaks anywhere, the words around it at their boundaries.
        auto* pasted = new PlainTextEditor(Fonts::sans(14));
        pasted->setText(QStringLiteral("Zażółć gęślą jaźń\nklucz: ") + test::base64Run(5'000) +
                        QStringLiteral(" – napisała Zofia 👍"));
        pasted->setFixedHeight(88);
        column->addWidget(pasted);
        auto* closed = new Disclosure(QStringLiteral("Show exactly what is sent"), Fonts::sans(12), Theme::dim);
        column->addWidget(closed);
        auto* open = new Disclosure(QStringLiteral("Show exactly what is sent"), Fonts::sans(12), Theme::dim);
        open->setContent(
            new SelectableText(QStringLiteral("10:21 claude [EMAIL_1] redacted"), Fonts::mono(11), Theme::dim));
        open->setOpen(true);
        column->addWidget(open);
        sheet.resize(300, sheet.sizeHint().height());
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QVERIFY(!test::saveScreenshot(test::lightAndDark(&sheet, 3), QStringLiteral("formcontrols")).isEmpty());
    }

    // --- Selectable text's line spacing ---

    void selectableLineSpacing() {
        SelectableText plain(QStringLiteral("one\ntwo\nthree"), Fonts::mono(12), Theme::tokenChip);
        SelectableText spaced(QStringLiteral("one\ntwo\nthree"), Fonts::mono(12), Theme::tokenChip);
        spaced.setLineSpacing(3);
        const int extra = spaced.heightForWidth(300) - plain.heightForWidth(300);
        QVERIFY2(extra >= 2 * 3 && extra <= 3 * 3 + 1, qPrintable(QString::number(extra)));
        // It holds for a new text too.
        spaced.setText(QStringLiteral("a\nb\nc"));
        plain.setText(QStringLiteral("a\nb\nc"));
        QCOMPARE(spaced.heightForWidth(300) - plain.heightForWidth(300), extra);
    }
};

QTEST_MAIN(FormControlsTest)
#include "tst_formcontrols.moc"

#pragma once

#include "FernholmApp/theme/Appearance.h"
#include "FernholmApp/theme/KeptText.h"
#include "FernholmKit/presentation/Workbench.h"

#include <QFont>
#include <QList>
#include <QPoint>
#include <QString>
#include <QTextBrowser>
#include <QTextOption>

#include <functional>
#include <limits>
#include <optional>
#include <utility>

class QMenu;
class QTextDocument;

namespace fernholm {

class OnDemandLayout;

// A checked text shown as the AI service receives it, read-only and selectable: plain runs in
// ink, restored values in green on a faint green pill, placeholder tokens in the monospaced
// token face on a faint token-coloured pill (no pill in the dark variant). Pills have rounded
// ends and follow the text across line breaks.
//
// Fields:
//   segments     the text, already cut (Workbench::segments, Workbench::highlighting)
//   interactive  tokens and restored values are clickable (onActivate), the selection is
//                reported (onSelection) and the context menu offers to hide it (onHide);
//                on by default
//   textFont     the base font (a constructor argument; tokens derive their face from it)
//   fitsContent  heightForWidth and sizeHint fit the text (400 wide when no width is offered),
//                capped at maxLines lines when set; off: no size claim of its own
//   dark         fixed at construction: the view is drawn in the dark scheme whatever the window's
//                (it sits on a dark card) and tokens get the dark style
//
// Callbacks (all optional, each replaceable at any time; the latest one is called):
//   tooltip(segment)    -> the hover text of a token or restored segment, or nothing
//   onActivate(segment)    a token or restored segment was clicked (interactive only)
//   onSelection(value)     after every change of the selection, one event-loop turn later: the
//                          selection widened to whole words and trimmed, or nothing when it is
//                          empty, touches a token or is no hide candidate (interactive only)
//   onHide(value)          the context-menu item "Hide “value”" was chosen
// A callback may set new segments at once; it must not delete the view (use deleteLater).
//
// Pages keep one view and call setSegments on every model change: the text is rebuilt only when
// the segments (element-wise) or `interactive` change. A rebuild keeps the scroll position and
// empties the selection; a font or callback change alone leaves the shown text as it is (a new
// font shows from the next rebuild), so give the font before the first segments.
// The text is laid out as far as it is shown and the rest in the background (OnDemandLayout), so
// a view given half a million characters shows its first lines in a frame; a paragraph longer than
// Text::longParagraph is laid out without shaping but for the words that need it
// (Text::runsWithoutShaping), and a run without white space longer than Text::longRun wraps anywhere
// while the words around it keep their boundaries.
//
//     auto* text = new AnonymizedTextView(Fonts::sans(15), /*dark=*/true, card);
//     text->setOnActivate([workbench](const AnonymizedSegment& s) { ... });
//     text->setOnSelection([page](std::optional<QString> value) { page->showHidePill(value); });
//     text->setOnHide([workbench](const QString& value) { workbench->hideInPrompt(value); });
//     connect(workbench, &WorkbenchSession::scanResultChanged, text, [=] { text->setSegments(...); });
//
// The view owns its document: never call setText, setHtml or setSource on it.
//
// Positions: the workbench helpers take UTF-16 offsets of the joined segment text; the view maps
// its document positions onto those ("\r\n" is one line break in the document) and hands the
// helpers the joined text itself. Copying puts that original text on the clipboard.
class AnonymizedTextView : public QTextBrowser {
    Q_OBJECT
public:
    using Tooltip = std::function<std::optional<QString>(const AnonymizedSegment&)>;
    using Activate = std::function<void(const AnonymizedSegment&)>;
    using Selection = std::function<void(const std::optional<QString>&)>;
    using Hide = std::function<void(const QString&)>;

    explicit AnonymizedTextView(const QFont& textFont, bool dark = false, QWidget* parent = nullptr);
    ~AnonymizedTextView() override;

    const QList<AnonymizedSegment>& segments() const { return m_segments; }
    void setSegments(const QList<AnonymizedSegment>& segments);

    bool isInteractive() const { return m_interactive; }
    void setInteractive(bool interactive);

    QFont textFont() const { return m_font; }
    void setTextFont(const QFont& font);

    bool fitsContent() const { return m_fitsContent; }
    void setFitsContent(bool fits);
    std::optional<int> maxLines() const { return m_maxLines; }
    void setMaxLines(std::optional<int> lines);
    // A fitted view capped at maxLines that shows its first lines and cuts off the rest (it never
    // scrolls): of a long text it puts in the document and lays out only as much as those lines
    // need at the widths it is measured at (TextPreview). Off by default: a capped view scrolls.
    // Selecting all that is shown and copying it copies the whole text.
    bool clipsToMaxLines() const { return m_clips; }
    void setClipsToMaxLines(bool clips);
    // How much of joinedText() is in the document now: all of it, unless clipped.
    qsizetype shownLength() const { return m_shownLength; }

    bool isDark() const { return m_dark; }

    // Left and right of the text, inside the view.
    static constexpr int textInset = 7;

    void setTooltip(Tooltip tooltip) { m_tooltip = std::move(tooltip); }
    void setOnActivate(Activate onActivate) { m_onActivate = std::move(onActivate); }
    void setOnSelection(Selection onSelection) { m_onSelection = std::move(onSelection); }
    void setOnHide(Hide onHide) { m_onHide = std::move(onHide); }

    // The segments' texts joined: what the positions of the workbench helpers count in.
    const QString& joinedText() const { return m_joined; }
    // The selection as a range of joinedText(): location and length.
    std::pair<qsizetype, qsizetype> selectedRange() const;

    // Handles a link to a value by calling onActivate with the value at the link's place: under the
    // pointer when a click lets go of it, else where the selection starts (the keyboard selects a
    // link to go to it). Anything else is not handled, and nothing navigates.
    bool activateLink(const QUrl& url);

    // The context menu for the current selection, owned by the caller: the standard items,
    // led by "Hide “…”" and a separator when the view is interactive and the selection is a
    // hide candidate.
    QMenu* createContextMenu();

    // The number of lines the text takes in a view `width` wide (no line cap), counted no further
    // than `limit`: only so many lines are laid out to tell. A clipped view lays out only its first
    // lines: it counts at least one more than its cap when the text is longer. At a width the view
    // is not laid out at, a long text's count is an estimate.
    int lineCount(int width, int limit = std::numeric_limits<int>::max()) const;

    // The document's layout.
    OnDemandLayout* layout() const;

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;

private:
    struct Range {
        int start = 0; // document positions, end exclusive
        int end = 0;
    };
    enum class Band { restored, token };
    struct BandRun {
        Range range;
        Band band;
    };
    // What filling a document leaves beside it.
    struct Fill {
        QList<Range> segments; // one per segment
        QList<BandRun> bands;  // the pills, in document order
        QList<int> crlfBreaks; // positions of line breaks that stand for "\r\n" (two characters)
    };

    // Fills the document with the shown segments.
    Fill fill(ColorScheme scheme);
    bool previewing() const { return m_clips && m_fitsContent && m_maxLines.has_value(); }
    // Puts the first `length` units of the text in the document (rebuilding it when that changes).
    void showFirst(qsizetype length);
    qsizetype previewLength() const;
    // While previewing: makes sure enough of the text is in the document to tell at `width`
    // whether it goes past the cap.
    void coverWidth(int width);
    int linesAt(int width, int limit) const;
    void rebuild();
    void syncScrollBarPolicy();
    void syncScheme();
    void recolor();
    void selectionDidChange();
    std::optional<QString> hideCandidate() const;
    qsizetype textOffset(int position) const;
    // The document position of the character at a viewport point, or -1.
    int hitPosition(const QPoint& viewportPoint) const;
    // The token or restored segment that holds a document position, or -1.
    int segmentAtPosition(int position) const;
    int segmentAt(const QPoint& viewportPoint) const;
    void paintPills(QPainter& painter, const QRectF& exposed) const;
    int fittingHeight(int width) const;

    QList<AnonymizedSegment> m_segments;
    QList<AnonymizedSegment> m_shown; // the segments in the document: all, or the first ones
    qsizetype m_shownLength = 0;
    bool m_clips = false;
    bool m_interactive = true;
    QFont m_font;
    QFont m_shownFont; // the font of the text as last built
    bool m_fitsContent = false;
    std::optional<int> m_maxLines;
    bool m_dark = false;
    Tooltip m_tooltip;
    Activate m_onActivate;
    Selection m_onSelection;
    Hide m_onHide;

    QString m_joined;
    Fill m_fill;
    ColorScheme m_scheme = ColorScheme::light; // what the palette and the text colours are for
    bool m_rebuilding = false;
    std::optional<QPoint> m_releasedAt; // where a click lets go, while it does
    struct Counted {
        int lines = 0;
        bool toTheEnd = false; // all lines, not only as many as were asked for
    };
    // Width -> fitting height, and width -> lines of the shown text. Layouts ask for the same few
    // widths again and again, and at a width the document is not laid out at, a short text is laid
    // out there once more to answer (OnDemandLayout::heightAt): hundreds of microseconds for a few
    // thousand characters, as SelectableText's heights (bench_kept_text). Bounded as every view's
    // measures are (Keeping::viewBytes); forgotten when the text, its font or its cap changes.
    mutable KeptText<int, int> m_heights{Keeping::viewBytes};
    mutable KeptText<int, Counted> m_lines{Keeping::viewBytes};
};

} // namespace fernholm

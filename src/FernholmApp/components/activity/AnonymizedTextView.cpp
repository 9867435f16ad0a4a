#include "FernholmApp/components/activity/AnonymizedTextView.h"

#include "FernholmApp/components/text/OnDemandLayout.h"
#include "FernholmApp/components/text/TextPreview.h"
#include "FernholmApp/theme/Fonts.h"
#include "FernholmApp/theme/Painting.h"
#include "FernholmApp/theme/TextPainting.h"
#include "FernholmApp/theme/Theme.h"
#include "FernholmApp/theme/ThemePalette.h"
#include "FernholmKit/presentation/ActivityText.h"
#include "FernholmKit/text/L10n.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QToolTip>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace fernholm {

namespace {

// A view the user cannot edit or select in (the received side of a request) reads as one piece
// of text named by its accessible name, which the owner sets to the spoken form ("hidden: …" for
// each placeholder): a text edit's own interface would hand out the raw placeholders.
class AccessibleReadOnlyView final : public QAccessibleWidget {
public:
    explicit AccessibleReadOnlyView(QWidget* view) : QAccessibleWidget(view, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            return widget()->accessibleName();
        }
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
};

QAccessibleInterface* readOnlyViewFactory(const QString& className, QObject* object) {
    if (className != QLatin1String("fernholm::AnonymizedTextView") || !object || !object->isWidgetType()) {
        return nullptr;
    }
    auto* view = static_cast<AnonymizedTextView*>(object);
    return view->isInteractive() ? nullptr : new AccessibleReadOnlyView(view);
}

constexpr qreal lineSpacing = 5;                        // between two lines, on top of the font's own
constexpr qreal insetH = AnonymizedTextView::textInset; // left and right of the text
constexpr qreal insetV = 4;                             // above and below it
constexpr qreal pillOutset = 3;                         // a pill reaches this far beyond its glyphs on each side
constexpr qreal pillRadius = 5;
constexpr int unofferedWidth = 400; // the width fitted to when none is offered
constexpr int heightSlack = 2;      // added to the fitted height, which is rounded up

// A value's run is a link. Links side by side take turns between these two names, so that two
// values with nothing between them stay two links; which value a link stands for is told by where
// it is. (A name of its own for each value would give every value a format of its own, and showing
// a text of thousands of values would spend about a sixth of its time on their formats.)
const QString linkScheme = QStringLiteral("tarvine-segment");
const QString linkNames[2] = {linkScheme + QStringLiteral(":a"), linkScheme + QStringLiteral(":b")};

qreal sizeOf(const QFont& font) {
    return font.pixelSize() > 0 ? qreal(font.pixelSize()) : font.pointSizeF();
}

bool isLineBreak(QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator;
}

// The document turns these two into frame boundaries when inserted as text.
bool isFrameMarker(QChar c) {
    return c.unicode() == 0xFDD0 || c.unicode() == 0xFDD1;
}

QColor foreground(AnonymizedSegment::Kind kind, ColorScheme scheme) {
    switch (kind) {
    case AnonymizedSegment::Kind::token:
        return Theme::token.resolve(scheme);
    case AnonymizedSegment::Kind::restored:
        return Theme::green.resolve(scheme);
    case AnonymizedSegment::Kind::plain:
        break;
    }
    return Theme::ink.resolve(scheme);
}

// A value as a menu item shows it: on one line, shortened in the middle, "&" not a mnemonic.
QString menuValue(const QString& value) {
    QString shown = value;
    for (QChar& c : shown) {
        if (isLineBreak(c) || c == QChar::LineSeparator) {
            c = u' ';
        }
    }
    return midTruncate(shown, 28, 16).replace(u'&', QStringLiteral("&&"));
}

// The theme's palette for the scroll bar and the selection; the text lies on the card beneath.
QPalette viewPalette(ColorScheme scheme) {
    QPalette palette = themePalette(scheme);
    palette.setColor(QPalette::Base, Qt::transparent);
    return palette;
}

} // namespace

AnonymizedTextView::AnonymizedTextView(const QFont& textFont, bool dark, QWidget* parent)
    : QTextBrowser(parent), m_font(textFont), m_shownFont(textFont), m_dark(dark) {
    static const bool installed = [] {
        QAccessible::installFactory(&readOnlyViewFactory);
        return true;
    }();
    Q_UNUSED(installed);
    if (dark) {
        Appearance::force(this, ColorScheme::dark);
    }
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setReadOnly(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    viewport()->setAutoFillBackground(false);
    document()->setUndoRedoEnabled(false);
    // A long text is laid out as far as it is shown, and the rest in the background.
    document()->setDocumentLayout(new OnDemandLayout(document()));
    m_scheme = Appearance::schemeOf(this);
    m_fill = fill(m_scheme);

    setPalette(viewPalette(m_scheme));

    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { activateLink(url); });
    connect(this, &QTextEdit::selectionChanged, this, &AnonymizedTextView::selectionDidChange);
    // A clipped view keeps showing its first lines, also while a selection is dragged below.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value != 0 && previewing()) {
            verticalScrollBar()->setValue(0);
        }
    });
    connect(&Appearance::instance(), &Appearance::schemeChanged, this, &AnonymizedTextView::syncScheme);
    // The height a fitted view asks for follows its layout as it gets to the end of a long text.
    connect(layout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] {
        if (m_fitsContent) {
            m_heights.clear();
            updateGeometry();
        }
    });
}

AnonymizedTextView::~AnonymizedTextView() = default;

OnDemandLayout* AnonymizedTextView::layout() const {
    return static_cast<OnDemandLayout*>(document()->documentLayout());
}

void AnonymizedTextView::setSegments(const QList<AnonymizedSegment>& segments) {
    if (segments == m_segments) {
        return;
    }
    m_segments = segments;
    qsizetype size = 0;
    for (const AnonymizedSegment& segment : m_segments) {
        size += segment.text.size();
    }
    m_joined.clear();
    m_joined.reserve(size);
    for (const AnonymizedSegment& segment : m_segments) {
        m_joined += segment.text;
    }
    m_shownLength = -1;
    showFirst(previewLength());
}

qsizetype AnonymizedTextView::previewLength() const {
    if (!previewing()) {
        return m_joined.size();
    }
    return TextPreview::length(m_joined, *m_maxLines, width() > 1 ? width() : unofferedWidth);
}

void AnonymizedTextView::showFirst(qsizetype length) {
    length = std::clamp<qsizetype>(length, 0, m_joined.size());
    if (length == m_shownLength) {
        return;
    }
    m_shown = length == m_joined.size() ? m_segments : TextPreview::cut(m_segments, length);
    m_shownLength = 0;
    for (const AnonymizedSegment& segment : std::as_const(m_shown)) {
        m_shownLength += segment.text.size();
    }
    rebuild();
}

void AnonymizedTextView::coverWidth(int width) {
    if (!previewing()) {
        return;
    }
    showFirst(std::max(m_shownLength, TextPreview::length(m_joined, *m_maxLines, width)));
    // Glyphs narrower than the estimate (marks, zero-width characters) leave too few lines.
    while (m_shownLength < m_joined.size() && linesAt(width, *m_maxLines + 1) <= *m_maxLines) {
        showFirst(TextPreview::grown(m_shownLength, m_joined.size()));
    }
}

void AnonymizedTextView::setClipsToMaxLines(bool clips) {
    if (clips == m_clips) {
        return;
    }
    m_clips = clips;
    syncScrollBarPolicy();
    showFirst(previewLength());
    if (clips) {
        verticalScrollBar()->setValue(0);
    }
}

void AnonymizedTextView::wheelEvent(QWheelEvent* event) {
    if (previewing()) {
        event->ignore(); // for the page around it
        return;
    }
    QTextBrowser::wheelEvent(event);
}

void AnonymizedTextView::setInteractive(bool interactive) {
    if (interactive == m_interactive) {
        return;
    }
    m_interactive = interactive;
    if (QAccessible::isActive()) {
        // The kind of interface changes with it: the next one asked for is made afresh.
        if (QAccessibleInterface* old = QAccessible::queryAccessibleInterface(this)) {
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(old));
        }
    }
    rebuild();
}

void AnonymizedTextView::setTextFont(const QFont& font) {
    m_font = font;
    if (m_maxLines) {
        m_heights.clear(); // the cap counts lines of this font
        if (m_fitsContent) {
            updateGeometry();
        }
    }
}

void AnonymizedTextView::setFitsContent(bool fits) {
    if (fits == m_fitsContent) {
        return;
    }
    m_fitsContent = fits;
    syncScrollBarPolicy();
    // Fitted, it takes the height its text needs at the width it gets, and no more.
    QSizePolicy policy = sizePolicy();
    policy.setVerticalPolicy(fits ? QSizePolicy::Preferred : QSizePolicy::Expanding);
    policy.setHeightForWidth(fits);
    setSizePolicy(policy);
    showFirst(previewLength());
    updateGeometry();
}

void AnonymizedTextView::setMaxLines(std::optional<int> lines) {
    if (lines) {
        lines = std::max(0, *lines);
    }
    if (lines == m_maxLines) {
        return;
    }
    m_maxLines = lines;
    m_heights.clear();
    syncScrollBarPolicy();
    showFirst(previewLength());
    updateGeometry();
}

void AnonymizedTextView::syncScrollBarPolicy() {
    // A clipped view never scrolls, and a view as tall as all its text has nothing to scroll to
    // (while a long text is still being measured, its estimated height must not bring the bar in).
    const bool scrolls = !m_clips && !(m_fitsContent && !m_maxLines);
    setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

AnonymizedTextView::Fill AnonymizedTextView::fill(ColorScheme scheme) {
    QTextDocument& document = *this->document();
    const QFont& font = m_shownFont;
    document.clear();
    document.setDefaultFont(font);
    document.setDocumentMargin(0);
    QTextFrameFormat frame = document.rootFrame()->frameFormat();
    frame.setLeftMargin(insetH);
    frame.setRightMargin(insetH);
    frame.setTopMargin(insetV);
    frame.setBottomMargin(insetV);
    document.rootFrame()->setFrameFormat(frame);

    QTextBlockFormat block;
    block.setLineHeight(lineSpacing, QTextBlockFormat::LineDistanceHeight);
    QTextCharFormat base;
    base.setFont(font);
    base.setForeground(Theme::ink.resolve(scheme));

    const qreal size = sizeOf(font);
    const QFont lightToken = Fonts::mono(std::min(size, qreal(12)), 500);
    const QFont darkToken = Fonts::mono(std::max(size - 1, qreal(1)), 400);

    // The looks, made once: plain text, and a restored value and a token under either link name;
    // each shaped, and as laid out in a long paragraph where it can do without (Text::runsWithoutShaping).
    QTextCharFormat restoredFormat[2] = {base, base};
    QTextCharFormat tokenFormat[2] = {base, base};
    for (int name = 0; name < 2; ++name) {
        restoredFormat[name].setForeground(foreground(AnonymizedSegment::Kind::restored, scheme));
        tokenFormat[name].setFont(m_dark ? darkToken : lightToken);
        tokenFormat[name].setForeground(foreground(AnonymizedSegment::Kind::token, scheme));
        if (m_interactive) {
            for (QTextCharFormat* format : {&restoredFormat[name], &tokenFormat[name]}) {
                format->setAnchor(true);
                format->setAnchorHref(linkNames[name]);
            }
        }
    }
    const auto unshaped = [](QTextCharFormat format) {
        format.merge(Text::withoutShaping());
        return format;
    };
    const QTextCharFormat plainUnshaped = unshaped(base);
    const QTextCharFormat restoredUnshaped[2] = {unshaped(restoredFormat[0]), unshaped(restoredFormat[1])};
    const QTextCharFormat tokenUnshaped[2] = {unshaped(tokenFormat[0]), unshaped(tokenFormat[1])};

    // Where the text's long paragraphs go without shaping, in the positions of the shown text.
    QString shownText;
    shownText.reserve(m_shownLength);
    for (const AnonymizedSegment& segment : std::as_const(m_shown)) {
        shownText += segment.text;
    }
    const QList<Text::Run> withoutShaping = Text::runsWithoutShapingIn(shownText);
    auto nextRun = withoutShaping.cbegin();

    Fill out;
    out.segments.reserve(m_shown.size());
    QTextCursor cursor(&document);
    cursor.setBlockFormat(block);
    cursor.setBlockCharFormat(base);
    // The view's caret would go along with every insertion to the end of the text, and moving it
    // back to the start would itemize the whole first paragraph once more, only to find where the
    // caret was. Behind a stand-in character it stays at the start; the stand-in goes at the end.
    const bool standIn = !m_shown.isEmpty();
    if (standIn) {
        cursor.insertText(QStringLiteral(" "));
        setTextCursor(QTextCursor(&document));
    }
    const int origin = cursor.position();
    cursor.beginEditBlock();
    int linkName = 0;     // the name the next value's link takes
    qsizetype offset = 0; // where the segment starts in the shown text
    for (const AnonymizedSegment& segment : std::as_const(m_shown)) {
        const QTextCharFormat* format = &base;
        const QTextCharFormat* plainFormat = &plainUnshaped;
        std::optional<Band> band;
        switch (segment.kind) {
        case AnonymizedSegment::Kind::plain:
            break;
        case AnonymizedSegment::Kind::restored:
            format = &restoredFormat[linkName];
            plainFormat = &restoredUnshaped[linkName];
            band = Band::restored;
            break;
        case AnonymizedSegment::Kind::token:
            format = &tokenFormat[linkName];
            plainFormat = &tokenUnshaped[linkName];
            if (!m_dark) {
                band = Band::token;
            }
            break;
        }
        if (segment.kind != AnonymizedSegment::Kind::plain && !segment.text.isEmpty()) {
            linkName = 1 - linkName;
        }

        // Line breaks become block breaks here, so that every document position maps onto the
        // joined text: one position per UTF-16 unit, "\r\n" the only pair that takes one.
        const int start = cursor.position() - origin;
        const QString& text = segment.text;
        qsizetype runStart = 0;
        // Inserts text[from, to) in pieces: shaped, or not where a long paragraph can do without.
        const auto insertPiece = [&](qsizetype from, qsizetype to, const QTextCharFormat& look) {
            QString piece = text.mid(from, to - from);
            for (QChar& c : piece) {
                if (isFrameMarker(c)) {
                    c = QChar::ReplacementCharacter;
                }
            }
            cursor.insertText(piece, look);
        };
        const auto insertRun = [&](qsizetype end) {
            qsizetype at = runStart;
            while (at < end) {
                while (nextRun != withoutShaping.cend() && nextRun->end <= offset + at) {
                    ++nextRun;
                }
                if (nextRun == withoutShaping.cend() || nextRun->start >= offset + end) {
                    insertPiece(at, end, *format);
                    break;
                }
                const qsizetype plainFrom = std::max(nextRun->start - offset, at);
                const qsizetype plainTo = std::min(nextRun->end - offset, end);
                if (plainFrom > at) {
                    insertPiece(at, plainFrom, *format);
                }
                insertPiece(plainFrom, plainTo, *plainFormat);
                at = plainTo;
            }
        };
        for (qsizetype k = 0; k < text.size(); ++k) {
            if (!isLineBreak(text.at(k))) {
                continue;
            }
            insertRun(k);
            if (text.at(k) == u'\r' && k + 1 < text.size() && text.at(k + 1) == u'\n') {
                out.crlfBreaks.append(cursor.position() - origin);
                ++k;
            }
            cursor.insertBlock(block, base);
            runStart = k + 1;
        }
        insertRun(text.size());
        const int end = cursor.position() - origin;
        out.segments.append(Range{start, end});
        if (band && end > start) {
            out.bands.append(BandRun{Range{start, end}, *band});
        }
        offset += text.size();
    }
    if (standIn) {
        cursor.setPosition(0);
        cursor.setPosition(origin, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    cursor.endEditBlock();
    return out;
}

void AnonymizedTextView::rebuild() {
    const int vertical = verticalScrollBar()->value();
    const int horizontal = horizontalScrollBar()->value();
    const bool hadSelection = textCursor().hasSelection();

    m_rebuilding = true;
    m_scheme = Appearance::schemeOf(this);
    m_shownFont = m_font;
    m_fill = fill(m_scheme); // leaves the caret at the start; lays nothing out yet
    m_rebuilding = false;

    // To go back to the scroll position, lay the text out that far now (and no further), and let
    // the scroll bar know how far it reaches.
    if (vertical > 0) {
        layout()->layOutTo(vertical + viewport()->height());
    }
    layout()->announceSize();
    verticalScrollBar()->setValue(vertical);
    horizontalScrollBar()->setValue(horizontal);

    m_heights.clear();
    m_lines.clear();
    if (m_fitsContent) {
        updateGeometry();
    }
    viewport()->update();
    if (hadSelection) {
        selectionDidChange();
    }
}

void AnonymizedTextView::syncScheme() {
    const ColorScheme scheme = Appearance::schemeOf(this);
    if (scheme == m_scheme) {
        return;
    }
    m_scheme = scheme;
    setPalette(viewPalette(scheme));
    recolor();
}

void AnonymizedTextView::recolor() {
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    for (qsizetype i = 0; i < m_fill.segments.size() && i < m_segments.size(); ++i) {
        const Range range = m_fill.segments.at(i);
        if (range.end <= range.start) {
            continue;
        }
        cursor.setPosition(range.start);
        cursor.setPosition(range.end, QTextCursor::KeepAnchor);
        QTextCharFormat format;
        format.setForeground(foreground(m_segments.at(i).kind, m_scheme));
        cursor.mergeCharFormat(format);
    }
    cursor.endEditBlock();
}

qsizetype AnonymizedTextView::textOffset(int position) const {
    const auto& breaks = m_fill.crlfBreaks;
    const auto before = std::lower_bound(breaks.begin(), breaks.end(), position) - breaks.begin();
    return qsizetype(position) + before;
}

std::pair<qsizetype, qsizetype> AnonymizedTextView::selectedRange() const {
    const QTextCursor cursor = textCursor();
    const qsizetype start = textOffset(cursor.selectionStart());
    const qsizetype end = textOffset(cursor.selectionEnd());
    return {std::min(start, m_joined.size()), std::clamp<qsizetype>(end - start, 0, m_joined.size())};
}

std::optional<QString> AnonymizedTextView::hideCandidate() const {
    const auto [location, length] = selectedRange();
    if (length == 0 || Workbench::selectionTouchesToken(m_segments, location, length)) {
        return std::nullopt;
    }
    return Workbench::hideCandidate(Workbench::snapToWords(m_joined, location, length));
}

void AnonymizedTextView::selectionDidChange() {
    if (m_rebuilding || !m_interactive) {
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this, candidate = hideCandidate()] {
            if (const Selection callback = m_onSelection) {
                callback(candidate);
            }
        },
        Qt::QueuedConnection);
}

bool AnonymizedTextView::activateLink(const QUrl& url) {
    if (url.scheme() != linkScheme) {
        return false;
    }
    // A click lets go of the link under the pointer; the keyboard goes to a link by selecting it.
    const int position = m_releasedAt ? hitPosition(*m_releasedAt) : textCursor().selectionStart();
    const int index = segmentAtPosition(position);
    if (index < 0) {
        return false;
    }
    const AnonymizedSegment segment = m_segments.at(index);
    if (const Activate callback = m_onActivate) {
        callback(segment);
    }
    return true;
}

QMenu* AnonymizedTextView::createContextMenu() {
    QMenu* menu = createStandardContextMenu();
    // A segment link is no address anyone could use elsewhere.
    for (QAction* action : menu->actions()) {
        if (action->objectName() == QLatin1String("link-copy")) {
            menu->removeAction(action);
            delete action;
        }
    }
    menu->setPalette(themePalette(Appearance::schemeOf(this)));
    const std::optional<QString> candidate = m_interactive ? hideCandidate() : std::nullopt;
    if (candidate) {
        auto* hide = new QAction(fernholm::tr("Hide “{value}”", {{"value", menuValue(*candidate)}}), menu);
        connect(hide, &QAction::triggered, this, [this, value = *candidate] {
            if (const Hide callback = m_onHide) {
                callback(value);
            }
        });
        QAction* first = menu->actions().value(0);
        menu->insertAction(first, hide);
        menu->insertSeparator(first);
    }
    return menu;
}

void AnonymizedTextView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

int AnonymizedTextView::hitPosition(const QPoint& viewportPoint) const {
    const QPointF point =
        QPointF(viewportPoint) + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    return document()->documentLayout()->hitTest(point, Qt::ExactHit);
}

int AnonymizedTextView::segmentAtPosition(int position) const {
    const QList<Range>& ranges = m_fill.segments;
    if (position < 0) {
        return -1;
    }
    // The ranges follow each other: the one that holds the position is the last non-empty one that
    // starts at or before it.
    qsizetype i = std::upper_bound(ranges.cbegin(), ranges.cend(), position,
                                   [](int at, const Range& range) { return at < range.start; }) -
                  ranges.cbegin() - 1;
    while (i >= 0 && ranges.at(i).end <= ranges.at(i).start) {
        --i;
    }
    if (i < 0 || position >= ranges.at(i).end || i >= m_segments.size() ||
        m_segments.at(i).kind == AnonymizedSegment::Kind::plain) {
        return -1;
    }
    return int(i);
}

int AnonymizedTextView::segmentAt(const QPoint& viewportPoint) const {
    return segmentAtPosition(hitPosition(viewportPoint));
}

void AnonymizedTextView::mouseReleaseEvent(QMouseEvent* event) {
    m_releasedAt = event->position().toPoint();
    QTextBrowser::mouseReleaseEvent(event);
    m_releasedAt.reset();
}

bool AnonymizedTextView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const int index = segmentAt(help->pos());
        std::optional<QString> text;
        if (index >= 0) {
            if (const Tooltip callback = m_tooltip) {
                text = callback(m_segments.at(index));
            }
        }
        if (text && !text->isEmpty()) {
            QToolTip::showText(help->globalPos(), *text, viewport());
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QTextBrowser::viewportEvent(event);
}

QMimeData* AnonymizedTextView::createMimeDataFromSelection() const {
    const auto [location, length] = selectedRange();
    auto* data = new QMimeData;
    if (m_shownLength < m_joined.size() && textCursor().selectionEnd() >= document()->characterCount() - 1) {
        // The selection runs to the end of what is in the document: it takes the rest of the text.
        data->setText(m_joined.mid(location));
    } else {
        data->setText(m_joined.mid(location, length));
    }
    return data;
}

void AnonymizedTextView::paintEvent(QPaintEvent* event) {
    syncScheme();
    if (!m_fill.bands.isEmpty()) {
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF offset(isRightToLeft() ? horizontalScrollBar()->maximum() - horizontalScrollBar()->value()
                                             : horizontalScrollBar()->value(),
                             verticalScrollBar()->value());
        painter.translate(-offset);
        paintPills(painter, QRectF(event->rect()).translated(offset));
    }
    QTextBrowser::paintEvent(event);
}

// One pill per line fragment of every band run, as high as the line's glyphs (the extra line
// spacing stays clear), reaching pillOutset beyond the run's first and last glyph. Only the runs
// and lines in the exposed rectangle are visited.
void AnonymizedTextView::paintPills(QPainter& painter, const QRectF& exposed) const {
    const QTextDocument* doc = document();
    const QAbstractTextDocumentLayout* layout = doc->documentLayout();
    const int first = std::max(0, layout->hitTest(QPointF(0, exposed.top()), Qt::FuzzyHit));
    const int last = layout->hitTest(QPointF(doc->pageSize().width(), exposed.bottom()), Qt::FuzzyHit);
    const auto& bands = m_fill.bands;
    // Runs come in document order and do not overlap: the first one that ends after `first`.
    auto run = std::partition_point(bands.cbegin(), bands.cend(),
                                    [first](const BandRun& band) { return band.range.end <= first; });
    const QColor restored = Theme::green.opacity(0.14).resolve(m_scheme);
    const QColor token = Theme::token.opacity(0.12).resolve(m_scheme);
    for (; run != bands.cend() && (last < 0 || run->range.start <= last); ++run) {
        const QColor& color = run->band == Band::token ? token : restored;
        for (QTextBlock block = doc->findBlock(run->range.start); block.isValid() && block.position() < run->range.end;
             block = block.next()) {
            const QRectF blockRect = layout->blockBoundingRect(block);
            if (blockRect.top() > exposed.bottom()) {
                return;
            }
            const QTextLayout* text = block.layout();
            if (!text || blockRect.bottom() < exposed.top() || text->lineCount() == 0) {
                continue;
            }
            const int from = std::max(run->range.start, block.position()) - block.position();
            const int to = std::min(run->range.end, block.position() + block.length() - 1) - block.position();
            // The line holding `from`: the last one that starts at or before it.
            int lo = 0;
            int hi = text->lineCount() - 1;
            while (lo < hi) {
                const int mid = (lo + hi + 1) / 2;
                if (text->lineAt(mid).textStart() <= from) {
                    lo = mid;
                } else {
                    hi = mid - 1;
                }
            }
            for (int i = lo; i < text->lineCount(); ++i) {
                const QTextLine line = text->lineAt(i);
                if (line.textStart() >= to || text->position().y() + line.y() > exposed.bottom()) {
                    break;
                }
                const int lineEnd = line.textStart() + line.textLength();
                const int a = std::max(from, line.textStart());
                int b = std::min(to, lineEnd);
                // A line broken after a space keeps the space at its end: no pill over it.
                if (b == lineEnd && i + 1 < text->lineCount()) {
                    while (b > a && doc->characterAt(block.position() + b - 1).isSpace()) {
                        --b;
                    }
                }
                if (a >= b) {
                    continue;
                }
                const qreal x1 = line.cursorToX(a);
                const qreal x2 = line.cursorToX(b);
                const QRectF pill(text->position().x() + std::min(x1, x2) - pillOutset, text->position().y() + line.y(),
                                  std::abs(x2 - x1) + 2 * pillOutset, line.ascent() + line.descent());
                if (pill.intersects(exposed)) {
                    Paint::fill(painter, Paint::roundedRect(pill, pillRadius), color);
                }
            }
        }
    }
}

bool AnonymizedTextView::hasHeightForWidth() const {
    return m_fitsContent;
}

int AnonymizedTextView::heightForWidth(int width) const {
    return m_fitsContent ? fittingHeight(width) : -1;
}

QSize AnonymizedTextView::sizeHint() const {
    if (!m_fitsContent) {
        return QTextBrowser::sizeHint();
    }
    return QSize(unofferedWidth, fittingHeight(unofferedWidth));
}

QSize AnonymizedTextView::minimumSizeHint() const {
    if (!m_fitsContent) {
        return QTextBrowser::minimumSizeHint();
    }
    // The height follows the width (heightForWidth); the scroll area's own minimum would keep a
    // one-line text taller than its line.
    return QSize(QTextBrowser::minimumSizeHint().width(), 0);
}

int AnonymizedTextView::lineCount(int width, int limit) const {
    // Measuring may put more of a clipped text in the document; what is shown stays the same.
    const_cast<AnonymizedTextView*>(this)->coverWidth(std::max(width, 0));
    return linesAt(std::max(width, 0), limit);
}

int AnonymizedTextView::linesAt(int width, int limit) const {
    // Counted to the end before, or at least as far as now asked.
    if (const Counted* known = m_lines.find(width)) {
        if (known->toTheEnd || known->lines >= limit) {
            return std::min(known->lines, limit);
        }
    }
    const int lines = layout()->lineCountAt(std::max(qreal(width), 2 * insetH), limit);
    m_lines.keep(width, Counted{lines, lines < limit});
    return lines;
}

// 2 x the vertical inset plus the text's height at `width`, at most maxLines lines of the font,
// rounded up and a little slack, so that a fitted view never needs its scroll bar.
int AnonymizedTextView::fittingHeight(int width) const {
    width = std::max(width, 0);
    if (const int* known = m_heights.find(width)) {
        return *known;
    }
    const_cast<AnonymizedTextView*>(this)->coverWidth(width);
    // The margins come off the width inside the document; a width below them leaves no room.
    const OnDemandLayout* text = layout();
    qreal height = 0;
    if (m_maxLines) {
        const qreal lineHeight = QFontMetricsF(m_font).lineSpacing() + lineSpacing;
        const qreal cap = 2 * insetV + lineHeight * *m_maxLines;
        // Only as much of the text as the cap shows is laid out to tell whether it is shorter.
        height = linesAt(width, *m_maxLines + 1) > *m_maxLines
                     ? cap
                     : std::min(cap, text->heightAt(std::max(qreal(width), 2 * insetH)));
    } else {
        height = text->heightAt(std::max(qreal(width), 2 * insetH));
    }
    const int result = int(std::ceil(height - 1e-6)) + heightSlack;
    m_heights.keep(width, result);
    return result;
}

} // namespace fernholm

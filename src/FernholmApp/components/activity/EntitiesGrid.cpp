/*
 * A read-only grid of detection entries, one row each: the entity type, the source pill, the value
 * shortened in the middle, an arrow with the placeholder sent to the model, and the confidence.
 * The entries sit in a table model that a QTableView subclass shows through a painting delegate
 * and a bare header. Shared free functions fix the fonts, the row pitch and each cell's content
 * rectangle, so painting, cellRect and shownText agree on where text goes and how it is shortened.
 * The view is given its full height and never scrolls itself: an enclosing QScrollArea does, and
 * keyboard moves bring the current row into sight there.
 */
#include "FernholmApp/components/activity/EntitiesGrid.h"

#include "FernholmApp/components/controls/FocusRing.h"
#include "FernholmApp/components/text/SourcePill.h"
#include "FernholmApp/theme/Appearance.h"
#include "FernholmApp/theme/Fonts.h"
#include "FernholmApp/theme/Painting.h"
#include "FernholmApp/theme/Theme.h"
#include "FernholmKit/presentation/ActivityText.h"
#include "FernholmKit/text/L10n.h"

#include <QAbstractTableModel>
#include <QClipboard>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace fernholm {

namespace {

// The number of Column values; the model, the header loop and the bound checks of cellText,
// cellRect, shownText and headerText all count with it.
constexpr int columns = 5;
constexpr int headerBottom = 2;
constexpr int rowGap = 8;   // between two rows, and between the header and the first row
constexpr int tokenGap = 6; // between the arrow and the placeholder
constexpr qreal highlightRadius = 6;

enum Column { entityColumn, sourceColumn, valueColumn, tokenColumn, confidenceColumn };

QFont entityFont() {
    return Fonts::sans(11, 500);
}
QFont valueFont() {
    return Fonts::sans(11, 400);
}
QFont tokenFont() {
    return Fonts::mono(11, 400);
}
QFont arrowFont() {
    return Fonts::sans(11, 500);
}
QFont headerFont() {
    return Fonts::sans(11, 500);
}

int lineHeight(const QFont& font) {
    return int(std::ceil(QFontMetricsF(font).height()));
}

// The tallest cell: a line of text or the source pill.
int contentHeight() {
    // Recomputed on every call; the pill is measured with the label "model" as its sample.
    return std::max({lineHeight(entityFont()), lineHeight(tokenFont()),
                     int(std::ceil(SourcePill::naturalSize(QStringLiteral("model")).height()))});
}

// contentRect centres the content in the pitch, so half the gap lies above and half below: with
// content 16 and a gap of 8 the pitch is 24 and content starts 4 below the row's top.
int rowPitch() {
    return contentHeight() + rowGap;
}

// The header's line, its padding below and half the gap to the first row (the row holds the
// other half above its content).
int headerHeight() {
    // With a 15-pixel header line this is 15 + 2 + 4 = 21.
    return lineHeight(headerFont()) + headerBottom + rowGap / 2;
}

// Column names are translated at each call; an index outside the five columns gives an empty
// string.
QString headerTextOf(int column) {
    switch (column) {
    case entityColumn:
        return fernholm::tr(QStringLiteral("Entity"));
    case sourceColumn:
        return fernholm::tr(QStringLiteral("Source"));
    case valueColumn:
        return fernholm::tr(QStringLiteral("Value"));
    case tokenColumn:
        return fernholm::tr(QStringLiteral("Sent to model"));
    case confidenceColumn:
        return fernholm::tr(QStringLiteral("Confidence"));
    default:
        return {};
    }
}

// A cell's content inside its section: the gap to the next column comes off its right side.
QRect contentRect(const QRect& section, int column) {
    // The confidence column is last and keeps its whole width. Vertical centring uses integer
    // division: a 24-high section with 16-high content puts the content 4 below its top.
    const int gap = column == confidenceColumn ? 0 : EntitiesGrid::columnGap;
    const int top = section.top() + (section.height() - contentHeight()) / 2;
    return QRect(section.left(), top, std::max(0, section.width() - gap), contentHeight());
}

// The value is passed through midTruncate before any eliding to the cell's width; the accessible
// text in Model::data uses the value whole instead.
QString cellTextOf(const DetectionDetail& entry, int column) {
    switch (column) {
    case entityColumn:
        return entry.entityType;
    case sourceColumn:
        return SourcePill::labelFor(entry.detectedBy);
    case valueColumn:
        return midTruncate(entry.value, 6, 6);
    case tokenColumn:
        return entry.token;
    case confidenceColumn:
        return entry.confidencePercent();
    default:
        return {};
    }
}

QFont cellFont(int column) {
    switch (column) {
    case entityColumn:
        return entityFont();
    case tokenColumn:
        return tokenFont();
    default:
        return valueFont();
    }
}

// Value and placeholder keep both of their ends; the other columns lose their end.
Qt::TextElideMode elideModeOf(int column) {
    return column == valueColumn || column == tokenColumn ? Qt::ElideMiddle : Qt::ElideRight;
}

// The width the text of a cell gets in a content rectangle `width` wide.
qreal textWidthIn(int column, qreal width) {
    // The arrow's advance and tokenGap come off the width, never below 0: 100 wide with a 10-pixel
    // arrow leaves 84. This must match where CellPainter draws the placeholder.
    if (column == tokenColumn) {
        return std::max(0.0, width - QFontMetricsF(arrowFont()).horizontalAdvance(fernholm::tr(QStringLiteral("→"))) -
                                 tokenGap);
    }
    return width;
}

QString shownIn(const DetectionDetail& entry, int column, qreal width) {
    // The source is drawn as a pill, which the painter narrows to the content width, so its label
    // is not elided here.
    if (column == sourceColumn) {
        return cellTextOf(entry, column);
    }
    // The half pixel of slack lets a text up to half a pixel wider than the space pass
    // unshortened.
    return QFontMetricsF(cellFont(column))
        .elidedText(cellTextOf(entry, column), elideModeOf(column), textWidthIn(column, width) + 0.5);
}

} // namespace

// --- The entries as a table model ---

class EntitiesGrid::Model : public QAbstractTableModel {
public:
    explicit Model(QObject* parent) : QAbstractTableModel(parent) {}

    // A reset drops the views' current index, so the keyboard band disappears until focus or
    // setCurrentEntry picks a row again.
    void setEntries(const QList<DetectionDetail>& entries) {
        beginResetModel();
        m_entries = entries;
        endResetModel();
    }
    // The row must be in range; the delegate only asks for rows of the indices it paints.
    const DetectionDetail& entry(int row) const { return m_entries.at(row); }

    // The texts depend on the language.
    void retranslate() {
        // Every header section is reported, and all cells only when there are rows, since index()
        // on an empty model gives invalid indices.
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, columns - 1);
        if (!m_entries.isEmpty()) {
            Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columns - 1));
        }
    }

    // A flat table: children of a valid index have no rows or columns.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_entries.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : columns; }

    QVariant data(const QModelIndex& index, int role) const override {
        // Guards against an index left over from before a reset.
        if (!index.isValid() || index.row() >= m_entries.size()) {
            return {};
        }
        const DetectionDetail& e = m_entries.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
            return cellTextOf(e, index.column());
        case Qt::AccessibleTextRole:
            // A screen reader reads the value whole, not shortened.
            return index.column() == valueColumn ? e.value : cellTextOf(e, index.column());
        case Qt::TextAlignmentRole:
            // Confidence is right-aligned as the painter draws it; all other columns left.
            return int(index.column() == confidenceColumn ? Qt::AlignRight | Qt::AlignVCenter
                                                          : Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        // Only the column names are supplied, for display and for screen readers; there is no
        // vertical header text.
        if (orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)) {
            return headerTextOf(section);
        }
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

private:
    QList<DetectionDetail> m_entries;
};

namespace {

// The column names, 11/500 in the dim colour, on nothing.
class Header : public QHeaderView {
public:
    // A minimum section size of 1 keeps the fixed column widths set by View from being raised; the
    // fixed height is headerHeight, and the header never takes focus.
    explicit Header(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
        setSectionsClickable(false);
        setHighlightSections(false);
        setMinimumSectionSize(1);
        setFixedHeight(headerHeight());
        viewport()->setAutoFillBackground(false);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        // The same content rectangle as the cells, so each name lines up with its column's
        // content; the text line sits at the top, leaving headerBottom and half a row gap below
        // it.
        const QRect content = contentRect(rect, logicalIndex);
        const QRect line(content.left(), 0, content.width(), lineHeight(headerFont()));
        painter->save();
        painter->setFont(headerFont());
        painter->setPen(Theme::dim.on(this));
        const QString text =
            QFontMetricsF(headerFont()).elidedText(headerTextOf(logicalIndex), Qt::ElideRight, line.width() + 0.5);
        painter->drawText(line,
                          (logicalIndex == confidenceColumn ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter |
                              Qt::TextSingleLine,
                          text);
        painter->restore();
    }
    void paintEvent(QPaintEvent* event) override {
        // Only the sections: no frame or fill of the style's header.
        QPainter painter(viewport());
        // sectionViewportPosition accounts for any horizontal offset; sections outside the exposed
        // rectangle are skipped.
        for (int i = 0; i < count(); ++i) {
            const int x = sectionViewportPosition(i);
            const QRect section(x, 0, sectionSize(i), height());
            if (section.intersects(event->rect())) {
                paintSection(&painter, section, i);
            }
        }
    }
};

} // namespace

// Paints one cell of an entry: text, the source pill, or the arrow and placeholder.
class EntitiesGrid::CellPainter : public QStyledItemDelegate {
public:
    CellPainter(const Model* model, QObject* parent) : QStyledItemDelegate(parent), m_model(model) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const DetectionDetail& entry = m_model->entry(index.row());
        const int column = index.column();
        const QRect content = contentRect(option.rect, column);
        const ColorScheme scheme = Appearance::schemeOf(option.widget);
        painter->save();
        switch (column) {
        case sourceColumn: {
            // The pill is centred vertically and never wider than the content, so a long label
            // cannot reach the next column.
            const QSizeF natural = SourcePill::naturalSize(entry.detectedBy);
            const QRectF box(content.left(), content.top() + (content.height() - natural.height()) / 2,
                             std::min(natural.width(), qreal(content.width())), natural.height());
            SourcePill::paint(*painter, box, entry.detectedBy, scheme);
            break;
        }
        case tokenColumn: {
            // The arrow is drawn in the token colour, in a box one pixel wider than its advance.
            const QString arrow = fernholm::tr(QStringLiteral("→"));
            const qreal arrowWidth = QFontMetricsF(arrowFont()).horizontalAdvance(arrow);
            painter->setPen(Theme::token.resolve(scheme));
            painter->setFont(arrowFont());
            painter->drawText(QRectF(content.left(), content.top(), arrowWidth + 1, content.height()),
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, arrow);
            painter->setFont(tokenFont());
            // The placeholder starts after the arrow and tokenGap, the same space textWidthIn
            // gives shownIn, so the elided text fits the box it is drawn in.
            const QRectF text(content.left() + arrowWidth + tokenGap, content.top(),
                              std::max(0.0, content.width() - arrowWidth - tokenGap), content.height());
            painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                              shownIn(entry, column, content.width()));
            break;
        }
        default: {
            painter->setFont(cellFont(column));
            // Confidence is drawn dim and right-aligned, every other text column in ink on the
            // left.
            painter->setPen((column == confidenceColumn ? Theme::dim : Theme::ink).resolve(scheme));
            painter->drawText(content,
                              (column == confidenceColumn ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter |
                                  Qt::TextSingleLine,
                              shownIn(entry, column, content.width()));
            break;
        }
        }
        painter->restore();
    }

    // Only the height matters: the header, not the delegate, sets the column widths.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return QSize(0, rowPitch()); }

private:
    const Model* m_model;
};

// --- The painted table ---

class EntitiesGrid::View : public QTableView {
public:
    View(Model* model, QWidget* parent) : QTableView(parent) {
        setHorizontalHeader(new Header(this));
        setModel(model);
        setItemDelegate(new CellPainter(model, this));
        setFrameShape(QFrame::NoFrame);
        setShowGrid(false);
        setWordWrap(false);
        setCornerButtonEnabled(false);
        // No selection is kept, but the current index still moves with the keyboard and is drawn
        // as a band in paintEvent.
        setSelectionMode(QAbstractItemView::NoSelection);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setDragEnabled(false);
        setAutoScroll(false);
        setTabKeyNavigation(false);
        setFocusPolicy(Qt::StrongFocus);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Both bars are off because the view is given its full height; the page around it scrolls.
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        setAutoFillBackground(false);
        viewport()->setAutoFillBackground(false);
        verticalHeader()->hide();
        verticalHeader()->setMinimumSectionSize(1);
        verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        // Rows are fixed at rowPitch, which fullHeight and cellRect count with.
        verticalHeader()->setDefaultSectionSize(rowPitch());
        QHeaderView* header = horizontalHeader();
        header->setStretchLastSection(false);
        // Entity, source and placeholder columns get a fixed width plus columnGap, which
        // contentRect takes off again; value and confidence (0 here) stretch to share what is
        // left.
        const int fixed[] = {entityWidth, sourceWidth, 0, tokenWidth, 0};
        for (int column = 0; column < columns; ++column) {
            if (fixed[column] > 0) {
                header->setSectionResizeMode(column, QHeaderView::Fixed);
                header->resizeSection(column, fixed[column] + columnGap);
            } else {
                header->setSectionResizeMode(column, QHeaderView::Stretch);
            }
        }
    }

    // The whole table, header and every row: the page scrolls it, not the view.
    int fullHeight() const { return headerHeight() + model()->rowCount() * rowPitch(); }

    // The row across the whole viewport at its current viewport position.
    QRect rowRect(int row) const { return QRect(0, rowViewportPosition(row), viewport()->width(), rowPitch()); }

protected:
    void paintEvent(QPaintEvent* event) override {
        // The band is painted before the base class so the cells draw over it; it reaches 6 pixels
        // beyond the row on each side and stays 1 pixel inside its top and bottom.
        const QModelIndex current = currentIndex();
        if (hasFocus() && current.isValid()) {
            // The row the keyboard is on, on a band; ringed while the keyboard moves the focus.
            QPainter painter(viewport());
            painter.setRenderHint(QPainter::Antialiasing);
            const QRectF band = QRectF(rowRect(current.row())).adjusted(-6, 1, 6, -1);
            Paint::fill(painter, Paint::roundedRect(band, highlightRadius), Theme::inset.on(this));
            if (FocusRing::visible(this)) {
                FocusRing::paint(painter, band, highlightRadius, Theme::ink.on(this), 0);
            }
        }
        QTableView::paintEvent(event);
    }

    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override {
        QTableView::currentChanged(current, previous);
        if (previous.isValid()) {
            // The repaint reaches 8 and 2 pixels beyond the row, more than the band's 6 and 1, so
            // no trace of the old band is left.
            viewport()->update(rowRect(previous.row()).adjusted(-8, -2, 8, 2));
        }
        if (!current.isValid()) {
            return;
        }
        viewport()->update(rowRect(current.row()).adjusted(-8, -2, 8, 2));
        // The view is as tall as its rows: the page it sits in scrolls the row into sight.
        for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
            if (auto* area = qobject_cast<QScrollArea*>(ancestor); area && area->widget()) {
                const QRect row = rowRect(current.row());
                const QPoint centre = viewport()->mapTo(area->widget(), row.center());
                area->ensureVisible(centre.x(), centre.y(), 0, row.height() / 2 + rowGap);
                break;
            }
        }
    }

    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override {
        // An empty table has no cursor to move to; every move lands in column 0.
        const int rows = model()->rowCount();
        if (rows == 0) {
            return {};
        }
        // Without a current row, row is -1: Down gives row 0 and Up max(0, -2) = 0.
        const int row = currentIndex().isValid() ? currentIndex().row() : -1;
        // A page is what the window shows of the table, not the table's own height.
        const int visible = std::max(rowPitch(), viewport()->visibleRegion().boundingRect().height());
        const int page = std::max(1, visible / rowPitch() - 1);
        switch (action) {
        case MoveUp:
        case MovePrevious:
            return model()->index(std::max(0, row - 1), 0);
        case MoveDown:
        case MoveNext:
            return model()->index(std::min(rows - 1, row + 1), 0);
        case MovePageUp:
            return model()->index(std::max(0, row - page), 0);
        case MovePageDown:
            // The inner max keeps a page down from -1 at row 0 or later even with no current row.
            return model()->index(std::min(rows - 1, std::max(0, row + page)), 0);
        case MoveHome:
            return model()->index(0, 0);
        case MoveEnd:
            return model()->index(rows - 1, 0);
        case MoveLeft:
        case MoveRight:
            // Left and right stay on the current row, or go to the first when there is none.
            return model()->index(std::max(row, 0), 0);
        }
        // Any other action is left to the base class.
        return QTableView::moveCursor(action, modifiers);
    }

    void keyPressEvent(QKeyEvent* event) override {
        // Copy puts the entry's whole value on the clipboard, not the shortened text, and the key
        // is taken even with no current row so it does not travel on.
        if (event == QKeySequence::Copy) {
            if (currentIndex().isValid()) {
                QGuiApplication::clipboard()->setText(
                    static_cast<const Model*>(model())->entry(currentIndex().row()).value);
            }
            event->accept();
            return;
        }
        QTableView::keyPressEvent(event);
    }

    void focusInEvent(QFocusEvent* event) override {
        QTableView::focusInEvent(event);
        // Focus with no current row lands on the first, so there is always a band while the table
        // has focus and rows.
        if (!currentIndex().isValid() && model()->rowCount() > 0) {
            setCurrentIndex(model()->index(0, 0));
        }
        // The whole viewport is repainted because the band is drawn only while the view has focus.
        viewport()->update();
    }

    void focusOutEvent(QFocusEvent* event) override {
        QTableView::focusOutEvent(event);
        viewport()->update();
    }
};

// --- The grid ---

EntitiesGrid::EntitiesGrid(QWidget* parent) : QWidget(parent) {
    // The height is fixed to the size hint; only the width follows the layout.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_model = new Model(this);
    m_view = new View(m_model, this);
    m_view->setAccessibleName(fernholm::tr(QStringLiteral("Entities")));
    auto* layout = new QVBoxLayout(this);
    // The last row keeps half a row gap below its content.
    layout->setContentsMargins(padding, padding, padding, padding - rowGap / 2);
    layout->setSpacing(0);
    layout->addWidget(m_view);
    // The view is exactly as tall as its header and rows; setEntries sets this again.
    m_view->setFixedHeight(m_view->fullHeight());
    setFocusProxy(m_view);
}

EntitiesGrid::~EntitiesGrid() = default;

void EntitiesGrid::setEntries(const QList<DetectionDetail>& entries) {
    // An equal list changes nothing, keeping the current row that a model reset would drop.
    if (entries == m_entries) {
        return;
    }
    m_entries = entries;
    m_model->setEntries(entries);
    // The view's height is refitted and the layout asked to read the new sizeHint.
    m_view->setFixedHeight(m_view->fullHeight());
    updateGeometry();
}

QString EntitiesGrid::cellText(int entry, int column) const {
    // Out-of-range entries or columns give an empty string rather than failing.
    if (entry < 0 || entry >= m_entries.size() || column < 0 || column >= columns) {
        return {};
    }
    return cellTextOf(m_entries.at(entry), column);
}

QRect EntitiesGrid::cellRect(int entry, int column) const {
    if (entry < 0 || entry >= m_entries.size() || column < 0 || column >= columns) {
        return {};
    }
    // The section is built from the view's own column and row positions; for the source column the
    // width is cut down to the pill's natural width, rounded up, as the painter draws it.
    const QRect section(m_view->columnViewportPosition(column), m_view->rowViewportPosition(entry),
                        m_view->columnWidth(column), rowPitch());
    QRect content = contentRect(section, column);
    if (column == sourceColumn) {
        content.setWidth(
            std::min(content.width(), int(std::ceil(SourcePill::naturalSize(m_entries.at(entry).detectedBy).width()))));
    }
    // From viewport coordinates into the grid's own.
    return content.translated(m_view->viewport()->mapTo(this, QPoint(0, 0)));
}

QString EntitiesGrid::shownText(int entry, int column) const {
    if (entry < 0 || entry >= m_entries.size() || column < 0 || column >= columns) {
        return {};
    }
    // Only the width matters for eliding, so a 1-pixel-high section is enough; the result is the
    // text as painted at the current column width.
    return shownIn(m_entries.at(entry), column,
                   contentRect(QRect(0, 0, m_view->columnWidth(column), 1), column).width());
}

QString EntitiesGrid::headerText(int column) const {
    return column >= 0 && column < columns ? headerTextOf(column) : QString();
}

int EntitiesGrid::currentEntry() const {
    return m_view->currentIndex().isValid() ? m_view->currentIndex().row() : -1;
}

void EntitiesGrid::setCurrentEntry(int entry) {
    // An out-of-range entry gives an invalid index, which leaves the view with no current row.
    m_view->setCurrentIndex(m_model->index(entry, 0));
}

QTableView* EntitiesGrid::table() const {
    return m_view;
}

QSize EntitiesGrid::sizeHint() const {
    // Width: padding on both sides, the three fixed columns, their four gaps and 160 for the
    // stretching columns. Height: the layout's margins around the view, the bottom one short by
    // half a row gap.
    return QSize(2 * padding + entityWidth + sourceWidth + tokenWidth + 4 * columnGap + 160,
                 padding + m_view->fullHeight() + padding - rowGap / 2);
}

QSize EntitiesGrid::minimumSizeHint() const {
    // The width may shrink to nothing since columns stretch and elide; the height never goes below
    // the rows' need.
    return QSize(0, sizeHint().height());
}

void EntitiesGrid::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The grid paints a rounded surface behind the transparent view and header.
    Paint::fill(painter, Paint::roundedRect(QRectF(rect()), Theme::rowRadius), Theme::surface.on(this));
}

void EntitiesGrid::changeEvent(QEvent* event) {
    // The header paints its names from headerTextOf, not headerData, so both viewports are
    // repainted explicitly after the model is retranslated.
    if (event->type() == QEvent::LanguageChange) {
        m_model->retranslate();
        m_view->setAccessibleName(fernholm::tr(QStringLiteral("Entities")));
        m_view->horizontalHeader()->viewport()->update();
        m_view->viewport()->update();
    }
    QWidget::changeEvent(event);
}

} // namespace fernholm

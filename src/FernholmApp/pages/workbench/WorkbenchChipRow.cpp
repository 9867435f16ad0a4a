/*
 * Shows a list of WorkbenchChip values as one painted, keyboard- and mouse-driven widget that
 * wraps them into rows with FlowLayout. setChips() swaps the list, keeping chips measured earlier
 * for equal items, and placeNext() measures the rest a batch per event-loop turn, appending to
 * m_sizes. Only chips with a size are placed; every lookup (chipRect, chipAt, current and pressed
 * chips) checks against placedCount(). The arrangement is cached per width and dropped whenever
 * sizes or width change. Screen readers see the row as a grouping whose children are per-index
 * AccessibleChip interfaces, all deleted whenever the list changes.
 */
#include "FernholmApp/pages/workbench/WorkbenchChipRow.h"

#include "FernholmApp/components/controls/FocusRing.h"
#include "FernholmApp/theme/Appearance.h"
#include "FernholmApp/theme/Metrics.h"
#include "FernholmKit/text/L10n.h"

#include <QAccessibleWidget>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QToolTip>
#include <QWindow>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <utility>

namespace fernholm {

// --- What screen readers see ---

// One placed chip: a button named by its texts, described by its hover help, that presses.
class AccessibleChip final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // Refers to a chip by index only, so it reads whatever chip sits at that index at the time of
    // each call.
    AccessibleChip(WorkbenchChipRow* row, qsizetype index) : m_row(row), m_index(index) {}

    // The QPointer turns null when the row is destroyed, and the index must be below the placed
    // count, so an interface for a chip not yet placed is invalid.
    bool isValid() const override { return m_row && m_index < m_row->placedCount(); }
    // The chip is not a QObject, so there is no object to report.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_row ? m_row->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_row.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        if (!isValid()) {
            return {};
        }
        const WorkbenchChip& chip = m_row->chips().at(m_index);
        switch (t) {
        case QAccessible::Name:
            return chip.accessibleName();
        case QAccessible::Description:
            return chip.toolTip();
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) {
            return {};
        }
        const QRect chip = m_row->chipRect(m_index);
        return QRect(m_row->mapToGlobal(chip.topLeft()), chip.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.focusable = true;
        s.focused = m_row->hasFocus() && m_row->currentChip() == m_index;
        s.pressed = m_row->pressedChip() == m_index;
        s.invisible = !m_row->isVisible();
        // Offscreen when none of the chip's rectangle lies in the visible part of the row, for
        // example when it is scrolled away in a scroll area.
        s.offscreen = !m_row->visibleRegion().intersects(m_row->chipRect(m_index));
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
    void doAction(const QString& name) override {
        if (!isValid()) {
            return;
        }
        if (name == pressAction()) {
            // Pressing goes through the same activate() path as a click or the Enter key.
            m_row->activate(m_index);
        } else if (name == setFocusAction()) {
            m_row->setCurrentChip(m_index);
            m_row->setFocus(Qt::OtherFocusReason);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    const WorkbenchChipRow* row() const { return m_row; }
    qsizetype index() const { return m_index; }

private:
    QPointer<WorkbenchChipRow> m_row;
    qsizetype m_index;
};

// The row: a group of its placed chips, the current one focused while the row has the focus.
class AccessibleChipRow final : public QAccessibleWidget {
public:
    explicit AccessibleChipRow(WorkbenchChipRow* row) : QAccessibleWidget(row, QAccessible::Grouping) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && row()->accessibleName().isEmpty()) {
            // An unnamed row is announced as "Found values".
            return fernholm::tr("Found values");
        }
        return QAccessibleWidget::text(t);
    }
    // Children are the placed chips only, capped to fit the int that the accessibility API
    // expects.
    int childCount() const override { return int(std::min<qsizetype>(row()->placedCount(), INT_MAX)); }
    QAccessibleInterface* child(int index) const override {
        return index >= 0 && index < row()->placedCount() ? row()->accessibleChip(index) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* chip = dynamic_cast<const AccessibleChip*>(child);
        // Only a valid chip interface of this very row maps to its index; any other interface gets
        // -1.
        return chip && chip->isValid() && chip->row() == row() ? int(chip->index()) : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const qsizetype index = row()->chipAt(row()->mapFromGlobal(QPoint(x, y)));
        return index >= 0 ? row()->accessibleChip(index) : nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        const qsizetype current = row()->currentChip();
        if (!row()->hasFocus() || current < 0 || current >= row()->placedCount()) {
            return nullptr;
        }
        return row()->accessibleChip(current);
    }

private:
    WorkbenchChipRow* row() const { return static_cast<WorkbenchChipRow*>(widget()); }
};

namespace {

QAccessibleInterface* workbenchChipRowAccessibleFactory(const QString& className, QObject* object) {
    // Matched by the class name Qt passes for the object, so only WorkbenchChipRow widgets get
    // this interface; returning null leaves other classes to the default factories.
    if (className == QLatin1String("fernholm::WorkbenchChipRow") && object && object->isWidgetType()) {
        return new AccessibleChipRow(static_cast<WorkbenchChipRow*>(object));
    }
    return nullptr;
}

} // namespace

// --- The row ---

WorkbenchChipRow::WorkbenchChipRow(QWidget* parent) : QWidget(parent) {
    // Initialising a function-local static installs the factory once per process, however many
    // rows are made.
    static const bool installed = [] {
        QAccessible::installFactory(workbenchChipRowAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setFocusPolicy(Qt::StrongFocus);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Growing by a few rows repaints only those rows, not every chip already in sight.
    setAttribute(Qt::WA_StaticContents);
}

WorkbenchChipRow::~WorkbenchChipRow() {
    dropAccessibleChips();
}

void WorkbenchChipRow::setChips(const QList<WorkbenchChip>& chips) {
    // An equal list changes nothing, keeping the current chip, pressed state and accessible
    // interfaces.
    if (chips == m_chips) {
        return;
    }
    // A chip measured before is measured still: the new chip of an equal item takes it over. The
    // key needs no lower-casing: an equal chip has the same token, or the same value.
    const auto keyOf = [](const WorkbenchChip& chip) -> const QString& {
        return chip.item().token ? *chip.item().token : chip.item().value;
    };
    // Maps the key of every measured old chip to its old index; a later duplicate key overwrites
    // an earlier one.
    QHash<QString, qsizetype> measured;
    measured.reserve(m_sizes.size());
    for (qsizetype i = 0; i < m_chips.size(); ++i) {
        if (m_chips.at(i).isMeasured()) { // the placed ones, and ones taken over but not placed yet
            measured.insert(keyOf(m_chips.at(i)), i);
        }
    }
    const std::optional<WorkbenchChip> current =
        m_current >= 0 && m_current < m_chips.size() ? std::optional(m_chips.at(m_current)) : std::nullopt;

    const qsizetype currentIndex = m_current;
    const QList<WorkbenchChip> before = std::exchange(m_chips, {});
    m_chips.reserve(chips.size());
    m_current = -1;
    for (const WorkbenchChip& chip : chips) {
        const auto known = measured.constFind(keyOf(chip));
        // The old chip is reused only if it equals the new one, so its measured parts carry over
        // and placeNext places it without counting it in the batch.
        m_chips.append(known != measured.cend() && before.at(*known) == chip ? before.at(*known) : chip);
        // The current chip follows its item when a new chip has the same key and the same id; the
        // first such chip wins.
        if (current && m_current < 0 && keyOf(chip) == keyOf(*current) && chip.item().id() == current->item().id()) {
            m_current = m_chips.size() - 1;
        }
    }
    if (current && m_current < 0 && !m_chips.isEmpty()) {
        // Its item went, or changed kind (a value clicked into view is an item of its own): the
        // keyboard stays where it was, on the chip that took the place.
        m_current = std::min(currentIndex, m_chips.size() - 1);
    }
    // All chips are placed again from the start; resetting the press and dropping accessible
    // interfaces avoids referring to indices whose chip may now differ.
    m_sizes.clear();
    m_arrangement.reset();
    m_pressed.reset();
    m_pressedDown = false;
    dropAccessibleChips();
    // Bumping the generation makes any placeNext still queued for the old list do nothing.
    ++m_generation;
    placeNext();
    // placeNext returns early when it placed nothing, so for an empty list the geometry and
    // reorder notice must be sent here.
    if (m_sizes.isEmpty()) { // else placing said so
        updateGeometry();
        if (QAccessible::isActive()) {
            QAccessibleEvent reorder(this, QAccessible::ObjectReorder);
            QAccessible::updateAccessibility(&reorder);
        }
    }
    update();
}

void WorkbenchChipRow::placeNext() {
    const qsizetype from = m_sizes.size();
    int measured = 0;
    while (m_sizes.size() < m_chips.size()) {
        const WorkbenchChip& chip = m_chips.at(m_sizes.size());
        if (!chip.isMeasured()) {
            // Only chips not measured before count toward the batch; measured ones are placed
            // freely. Example: 100 new chips are placed 48, 48, then 4 over three turns.
            if (measured == newChipsPerTurn) {
                break;
            }
            ++measured;
        }
        m_sizes.append(QSizeF(chip.size()));
    }
    if (m_sizes.size() == from) {
        return;
    }
    m_arrangement.reset();
    updateGeometry();
    for (qsizetype i = from; i < m_sizes.size(); ++i) {
        // The arrangement is rebuilt here at the current width, so the update covers where each
        // new chip will be drawn.
        update(chipRect(i)); // nothing where the row does not reach yet
    }
    // The current chip may have been set before it was placed, so it is repainted once it has a
    // rectangle.
    if (m_current >= from && m_current < m_sizes.size()) {
        repaintChip(m_current);
    }
    if (QAccessible::isActive()) {
        QAccessibleEvent reorder(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reorder);
    }
    if (m_sizes.size() < m_chips.size()) {
        QMetaObject::invokeMethod(
            this,
            [this, generation = m_generation] {
                // A stale call from an earlier list sees a different generation and stops.
                if (generation == m_generation) {
                    placeNext();
                }
            },
            Qt::QueuedConnection);
    }
}

const WorkbenchChipRow::Arrangement& WorkbenchChipRow::arrangement() const {
    // Rebuilt when absent or when the widget's width differs from the width it was made for.
    if (!m_arrangement || m_arrangement->width != width()) {
        Arrangement out{width(), FlowLayout::arrange(m_sizes, spacing, qreal(width())), {}};
        out.rects.resize(m_sizes.size());
        for (const FlowLayout::Row& row : std::as_const(out.rows)) {
            qreal x = 0;
            for (int i : row.indices) {
                // x accumulates in real numbers and only each chip's position is rounded, so
                // rounding errors do not add up along a row.
                out.rects[i] = QRect(QPoint(int(std::lround(x)), int(std::lround(row.y))), m_sizes.at(i).toSize());
                x += m_sizes.at(i).width() + spacing;
            }
        }
        m_arrangement = std::move(out);
    }
    return *m_arrangement;
}

QRect WorkbenchChipRow::chipRect(qsizetype index) const {
    return index >= 0 && index < m_sizes.size() ? arrangement().rects.at(index) : QRect();
}

qsizetype WorkbenchChipRow::rowOf(qsizetype index) const {
    const QList<FlowLayout::Row>& all = arrangement().rows;
    // Rows hold consecutive chips: the last row whose first chip is not past `index`.
    const auto after = std::upper_bound(all.cbegin(), all.cend(), index, [](qsizetype i, const FlowLayout::Row& row) {
        return i < row.indices.first();
    });
    // With no rows, or an index before the first row, the result is row 0.
    return std::max<qsizetype>(0, std::distance(all.cbegin(), after) - 1);
}

qsizetype WorkbenchChipRow::chipAt(const QPoint& pos) const {
    const Arrangement& arranged = arrangement();
    const QList<FlowLayout::Row>& all = arranged.rows;
    // Finds the first row starting below `pos`; the row before it is the only one that can hold
    // the point.
    const auto below = std::upper_bound(all.cbegin(), all.cend(), pos.y(),
                                        [](int y, const FlowLayout::Row& row) { return y < row.y; });
    if (below == all.cbegin()) {
        return -1;
    }
    for (int i : std::prev(below)->indices) {
        const QRect chip = arranged.rects.at(i);
        if (chip.contains(pos)) {
            // Within the chip's rectangle, the capsule shape decides: a point in a rounded corner
            // gives -1.
            return m_chips.at(i).hits(pos - chip.topLeft()) ? i : -1;
        }
    }
    return -1;
}

void WorkbenchChipRow::setCurrentChip(qsizetype index) {
    // Indices of unplaced chips are ignored, and setting the current chip again does nothing.
    if (index < 0 || index >= m_sizes.size() || index == m_current) {
        return;
    }
    const qsizetype previous = m_current;
    m_current = index;
    // repaintChip ignores -1, so a previous value of none is harmless.
    repaintChip(previous);
    repaintChip(m_current);
    scrollIntoView(m_current);
    if (hasFocus() && QAccessible::isActive()) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        // The focus notice names the chip as a child index of the row's interface.
        focus.setChild(int(m_current));
        QAccessible::updateAccessibility(&focus);
    }
}

void WorkbenchChipRow::activate(qsizetype index) {
    if (index < 0 || index >= m_sizes.size()) {
        return;
    }
    // A copy: what the click sets off may give the row other chips before it returns.
    const WorkbenchItem item = m_chips.at(index).item();
    Q_EMIT chipClicked(item);
}

void WorkbenchChipRow::repaintChip(qsizetype index) {
    if (index >= 0 && index < m_sizes.size()) {
        update(chipRect(index));
    }
}

void WorkbenchChipRow::scrollIntoView(qsizetype index) {
    const QRect chip = chipRect(index);
    for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(ancestor); area && area->widget()) {
            const QPoint centre = mapTo(area->widget(), chip.center());
            // Margins of half the chip plus 8 keep the whole chip and 8 px around it in view of
            // the nearest enclosing scroll area; without one, nothing scrolls.
            area->ensureVisible(centre.x(), centre.y(), chip.width() / 2 + 8, chip.height() / 2 + 8);
            return;
        }
    }
}

qsizetype WorkbenchChipRow::chipInRow(qsizetype index, int step) const {
    const QList<FlowLayout::Row>& all = arrangement().rows;
    const qsizetype target = rowOf(index) + step;
    if (target < 0 || target >= all.size()) {
        return index;
    }
    const qreal across = chipRect(index).center().x();
    // Falls back to the target row's first chip; on equal distances the leftmost of them wins, as
    // only a strictly smaller distance replaces it.
    qsizetype nearest = all.at(target).indices.first();
    qreal distance = std::numeric_limits<qreal>::max();
    for (int i : all.at(target).indices) {
        const qreal d = std::abs(chipRect(i).center().x() - across);
        if (d < distance) {
            distance = d;
            nearest = i;
        }
    }
    return nearest;
}

// --- Size ---

QSize WorkbenchChipRow::sizeHint() const {
    // Everything in one row, as a flow without a width.
    const QSizeF size = FlowLayout::extent(FlowLayout::arrange(m_sizes, spacing, std::nullopt), std::nullopt);
    return QSize(ceilToInt(size.width()), ceilToInt(size.height()));
}

QSize WorkbenchChipRow::minimumSizeHint() const {
    qreal widest = 0;
    for (const QSizeF& size : m_sizes) {
        widest = std::max(widest, size.width());
    }
    // The row never needs to be narrower than its widest placed chip, and has no minimum height.
    return QSize(ceilToInt(widest), 0);
}

int WorkbenchChipRow::heightForWidth(int width) const {
    const QList<FlowLayout::Row> rows =
        width == this->width() ? arrangement().rows : FlowLayout::arrange(m_sizes, spacing, qreal(width));
    return ceilToInt(FlowLayout::extent(rows, qreal(width)).height());
}

// --- Painting and input ---

bool WorkbenchChipRow::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const qsizetype index = chipAt(help->pos());
        if (index >= 0) {
            // Passing the chip's rectangle makes Qt hide the help once the pointer leaves that
            // chip.
            QToolTip::showText(help->globalPos(), m_chips.at(index).toolTip(), this, chipRect(index));
        } else {
            QToolTip::hideText();
            // Away from chips the event is ignored, so Qt does not keep a tooltip for the whole
            // row.
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

void WorkbenchChipRow::paintEvent(QPaintEvent* event) {
    const QRect dirty = event->rect();
    const Arrangement& arranged = arrangement();
    const QList<FlowLayout::Row>& all = arranged.rows;
    // The first row that reaches down into the dirty area.
    auto row = std::lower_bound(all.cbegin(), all.cend(), dirty.top(),
                                [](const FlowLayout::Row& r, int top) { return r.y + r.height < top; });
    if (row == all.cend()) {
        return;
    }
    QPainter painter(this);
    const ColorScheme scheme = Appearance::schemeOf(this); // asked once: it walks up the parents
    const bool ringed = FocusRing::visible(this);
    // Stops at the first row that starts below the dirty area.
    for (; row != all.cend() && row->y <= dirty.bottom(); ++row) {
        for (int i : row->indices) {
            const QRect chip = arranged.rects.at(i);
            if (!chip.intersects(dirty)) {
                continue;
            }
            painter.save();
            painter.translate(chip.topLeft());
            // Only the current chip gets a ring, and only when FocusRing says rings are visible.
            m_chips.at(i).paint(painter, scheme, pressedChip() == i, ringed && i == m_current);
            painter.restore();
        }
    }
}

void WorkbenchChipRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_arrangement && m_arrangement->width != width()) {
        m_arrangement.reset();
        // A whole repaint is needed because static contents would otherwise repaint only newly
        // exposed areas when the chips rewrap.
        update(); // the chips wrap anew
    }
}

void WorkbenchChipRow::mousePressEvent(QMouseEvent* event) {
    // Only a left press on a chip's capsule starts a press; anything else goes to QWidget.
    const qsizetype index = event->button() == Qt::LeftButton ? chipAt(event->position().toPoint()) : -1;
    if (index < 0) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = index;
    m_pressedDown = true;
    setCurrentChip(index);
    repaintChip(index);
    event->accept();
}

void WorkbenchChipRow::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressed) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // Moving off the chip shows it released, and moving back shows it held again, without ending
    // the press.
    const bool down = chipAt(event->position().toPoint()) == *m_pressed;
    if (down != m_pressedDown) {
        m_pressedDown = down;
        repaintChip(*m_pressed);
    }
}

void WorkbenchChipRow::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_pressed || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const qsizetype index = *m_pressed;
    // The release counts as a click only on the chip that was pressed.
    const bool click = chipAt(event->position().toPoint()) == index;
    m_pressed.reset();
    m_pressedDown = false;
    repaintChip(index);
    if (click) {
        activate(index);
    }
}

void WorkbenchChipRow::keyPressEvent(QKeyEvent* event) {
    // Shortcuts with Control, Alt or Meta, and every key on a row with no placed chips, go to
    // QWidget.
    if (m_sizes.isEmpty() || event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    // With no current chip (-1) the keys act as if the first chip were current.
    const qsizetype current = std::clamp<qsizetype>(m_current, 0, m_sizes.size() - 1);
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Enter:
    case Qt::Key_Return:
        // Holding the key activates only once, not once per repeat.
        if (!event->isAutoRepeat()) {
            setCurrentChip(current);
            activate(current);
        }
        break;
    case Qt::Key_Left:
        setCurrentChip(std::max<qsizetype>(0, current - 1));
        break;
    case Qt::Key_Right:
        setCurrentChip(std::min(m_sizes.size() - 1, current + 1));
        break;
    case Qt::Key_Up:
        setCurrentChip(chipInRow(current, -1));
        break;
    case Qt::Key_Down:
        setCurrentChip(chipInRow(current, 1));
        break;
    case Qt::Key_Home:
        setCurrentChip(0);
        break;
    case Qt::Key_End:
        setCurrentChip(m_sizes.size() - 1);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void WorkbenchChipRow::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Entering the row with no valid current chip makes the first chip current.
    if ((m_current < 0 || m_current >= m_sizes.size()) && !m_sizes.isEmpty()) {
        m_current = 0;
    }
    repaintChip(m_current);
    // Only Tab and Backtab scroll; a mouse click already happens on a visible chip.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason) {
        scrollIntoView(m_current);
    }
}

void WorkbenchChipRow::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    repaintChip(m_current);
}

// --- Accessibility ---

QAccessibleInterface* WorkbenchChipRow::accessibleChip(qsizetype index) {
    const auto known = m_accessibleChips.constFind(index);
    if (known != m_accessibleChips.cend()) {
        // An index seen before returns its registered interface instead of making a second one.
        return QAccessible::accessibleInterface(*known);
    }
    auto* chip = new AccessibleChip(this, index);
    m_accessibleChips.insert(index, QAccessible::registerAccessibleInterface(chip));
    return chip;
}

void WorkbenchChipRow::dropAccessibleChips() {
    for (const QAccessible::Id id : std::as_const(m_accessibleChips)) {
        // Deleting through QAccessible also unregisters each interface, so old indices no longer
        // answer screen readers.
        QAccessible::deleteAccessibleInterface(id);
    }
    m_accessibleChips.clear();
}

} // namespace fernholm

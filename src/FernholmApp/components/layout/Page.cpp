#include "FernholmApp/components/layout/Page.h"

#include "FernholmApp/components/controls/ScrollBar.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QEvent>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>

namespace fernholm {

namespace {

constexpr qreal pagePaddingBottom = 36;
constexpr qreal thumbEndInset = 0.6 * Theme::panelRadius;

int px(qreal value) {
    return int(std::lround(value));
}

bool takesTab(const QWidget* widget) {
    return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget->isEnabled();
}

// Whether `second` follows `first` in Tab order as setTabOrder(first, second) would chain them:
// nothing that Tab would stop at stands between them in the focus chain but `first`'s own
// children (hidden rows on their way out, labels and the like may). A look that has not found
// `second` within a few dozen widgets answers no, and the pair is chained again: widgets made
// hidden (hundreds of chips shown a few at a time) join the chain at its end, and walking past
// all of them for every pair would cost the square of their number.
bool tabLeadsTo(QWidget* first, QWidget* second) {
    constexpr int lookAhead = 64;
    int looked = 0;
    for (QWidget* next = first->nextInFocusChain(); next != first && looked < lookAhead;
         next = next->nextInFocusChain(), ++looked) {
        if (next == second) {
            return true;
        }
        if (takesTab(next) && next->isVisible() && !first->isAncestorOf(next)) {
            return false;
        }
    }
    return false;
}

// The Tab stops under `parent`, depth first, each container's children by rows (top, then
// left); a widget that takes Tab itself is a leaf. Run after every relayout of a page of
// thousands of widgets: most of them have no children, and most containers' children stand in
// order already, so neither costs a list or a sort.
void collectStops(QWidget* parent, QList<QWidget*>& stops) {
    const QObjectList& objects = parent->children();
    if (objects.isEmpty()) {
        return;
    }
    QVarLengthArray<QWidget*, 16> children;
    for (QObject* object : objects) {
        if (!object->isWidgetType()) {
            continue;
        }
        auto* child = static_cast<QWidget*>(object);
        if (!child->isWindow() && !child->isHidden()) {
            children.append(child);
        }
    }
    // Rows: from the top, each row taking every child that starts above the row's bottom so
    // far; inside a row, left to right.
    const auto higher = [](const QWidget* a, const QWidget* b) {
        return a->y() < b->y();
    };
    const auto lefter = [](const QWidget* a, const QWidget* b) {
        return a->x() < b->x();
    };
    if (!std::is_sorted(children.begin(), children.end(), higher)) {
        std::stable_sort(children.begin(), children.end(), higher);
    }
    for (qsizetype start = 0; start < children.size();) {
        int bottom = children.at(start)->geometry().bottom();
        qsizetype end = start + 1;
        while (end < children.size() && children.at(end)->y() <= bottom) {
            bottom = std::max(bottom, children.at(end)->geometry().bottom());
            ++end;
        }
        const auto rowBegin = children.begin() + start;
        const auto rowEnd = children.begin() + end;
        if (end - start > 1 && !std::is_sorted(rowBegin, rowEnd, lefter)) {
            std::stable_sort(rowBegin, rowEnd, lefter);
        }
        start = end;
    }
    for (QWidget* child : children) {
        if (takesTab(child) && !child->focusProxy()) {
            stops.append(child);
        } else {
            collectStops(child, stops);
        }
    }
}

// Posted to the page, after the layout requests of the same turn.
const QEvent::Type orderEvent = QEvent::Type(QEvent::registerEventType());

} // namespace

namespace {

// Qt's interface for scroll areas lists only the viewport, the scroll bars and the corner, so a
// control floating over the page as its own child (the rules page's unsaved-changes bar) would be
// out of reach of assistive technology: the page lists every child.
QAccessibleInterface* accessiblePage(const QString& className, QObject* object) {
    if (className == QLatin1String("fernholm::Page") && object && object->isWidgetType()) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Client);
    }
    return nullptr;
}

} // namespace

Page::Page(qreal spacing, QWidget* parent) : QScrollArea(parent) {
    static const bool accessible = [] {
        QAccessible::installFactory(accessiblePage);
        return true;
    }();
    Q_UNUSED(accessible);
    setFrameShape(QFrame::NoFrame);
    // A page sits in the rounded Panel: its thumbs keep off the panel's corners.
    auto* vertical = new ScrollBar(Qt::Vertical);
    auto* horizontal = new ScrollBar(Qt::Horizontal);
    vertical->setEndInset(thumbEndInset);
    horizontal->setEndInset(thumbEndInset);
    setVerticalScrollBar(vertical);
    setHorizontalScrollBar(horizontal);
    // A page never scrolls sideways: its column always takes the viewport's width, and what
    // does not fit there must shrink, wrap or elide.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(true);
    // The sections take Tab stops; the scroll area itself takes none.
    setFocusPolicy(Qt::NoFocus);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("pageContent"));
    content->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_column = new ColumnLayout(content);
    m_column->setMaximumColumnWidth(px(Theme::contentMaxWidth));
    m_column->setContentsMargins(px(Theme::pagePaddingH), px(Theme::pagePaddingTop), px(Theme::pagePaddingH),
                                 px(pagePaddingBottom));
    setWidget(content);
    content->installEventFilter(this);
    // Transparent all the way down: the panel behind shows through.
    content->setAutoFillBackground(false);
    // The column hangs from the top: when the page grows or shrinks (a row added or removed far
    // down), only what it uncovers is painted, not the whole page again. Sections that move
    // repaint themselves.
    content->setAttribute(Qt::WA_StaticContents);
    viewport()->setAutoFillBackground(false);
    setSpacing(spacing);
}

void Page::addWidget(QWidget* section, Qt::Alignment alignment) {
    m_column->addWidget(section, alignment);
}

void Page::insertWidget(int index, QWidget* section, Qt::Alignment alignment) {
    m_column->insertWidget(index, section, alignment);
}

void Page::orderTabStops() {
    m_orderPending = false;
    QList<QWidget*> stops;
    collectStops(content(), stops);
    // Most relayouts move nothing in reading order, and most edits change it in one place (a row
    // removed, a section shown): only the pairs that are out of order are chained again, since
    // chaining one moves a widget in the window's focus chain and costs far more than a look.
    for (qsizetype i = 1; i < stops.size(); ++i) {
        if (!tabLeadsTo(stops.at(i - 1), stops.at(i))) {
            QWidget::setTabOrder(stops.at(i - 1), stops.at(i));
        }
    }
}

bool Page::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content() && event->type() == QEvent::LayoutRequest && !m_orderPending) {
        // After the relayout that follows: the order is read from the new geometry. A relayout
        // often asks for another one on its way (the column's size changed); posted at low
        // priority, the order is read once, after all of them.
        m_orderPending = true;
        QCoreApplication::postEvent(this, new QEvent(orderEvent), Qt::LowEventPriority);
    }
    return QScrollArea::eventFilter(watched, event);
}

bool Page::event(QEvent* event) {
    if (event->type() == orderEvent) {
        if (m_orderPending) {
            orderTabStops();
        }
        return true;
    }
    return QScrollArea::event(event);
}

void Page::setSpacing(qreal spacing) {
    m_spacing = std::max(qreal(0), spacing);
    m_column->setSpacing(px(m_spacing));
}

} // namespace fernholm

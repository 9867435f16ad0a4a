/*
 * Shows a row of labelled choices on a capsule track, at most one of them selected by value. The
 * control owns one SegmentButton child per option, placed over its track. The control paints the
 * track and the ink capsule under the selected segment, and each segment paints its own label and
 * focus ring. The selected label is bolder and so wider, so every change of selection recomputes
 * all segment rectangles, resizes the control and tells screen readers which segments were checked
 * or cleared. A click goes through choose(), which selects and emits activated(); setSelection()
 * only selects.
 */
#include "FernholmApp/components/controls/SegmentedControl.h"

#include "FernholmApp/components/controls/EnterKey.h"
#include "FernholmApp/components/controls/FocusRing.h"
#include "FernholmApp/theme/Fonts.h"
#include "FernholmApp/theme/Metrics.h"
#include "FernholmApp/theme/Painting.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace fernholm {

namespace {

// The gap between neighbouring segments, and the margin between the track's edge and the segments.
constexpr qreal spacing = 4;
constexpr qreal trackPadding = 4;
// The control and its segments both use this, so the track and the labels fade alike.
constexpr qreal disabledOpacity = 0.4;

} // namespace

// One segment: paints its label; the control paints the track and the selected capsule behind
// it (the capsule's shadow reaches past the segment's own rectangle).
class SegmentButton final : public QAbstractButton {
    Q_OBJECT
public:
    SegmentButton(SegmentedControl* control, int index) : QAbstractButton(control), m_control(control), m_index(index) {
        setFocusPolicy(Qt::StrongFocus);
        // The segment keeps no selection of its own; a click reports its index to the control.
        connect(this, &QAbstractButton::clicked, control, [this] { m_control->choose(m_index); });
    }

    int index() const { return m_index; }
    // An index past the options gives a default Option, and so an empty label.
    QString label() const { return m_control->m_options.value(m_index).label; }
    // Read from the control at each call, so the next repaint after a change shows it.
    bool isSelected() const { return m_control->selectedIndex() == m_index; }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (!pressOnEnter(this, event)) {
            QAbstractButton::keyPressEvent(event);
        }
    }

    bool hitButton(const QPoint& pos) const override {
        // The same pixel-centre capsule test as the button's, here on the segment's whole
        // rectangle.
        return Paint::capsule(QRectF(rect())).contains(QPointF(pos) + QPointF(0.5, 0.5));
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        if (!isEnabled()) {
            painter.setOpacity(disabledOpacity);
        }
        const bool selected = isSelected();
        // The selected label sits on the ink capsule, so it takes the surface colour.
        const QColor color = (selected ? Theme::surface : Theme::dim).on(this);
        // The weight used here (600 when selected, 500 otherwise) is the one segmentWidth measures
        // with, so the label fits the rectangle it was given.
        painter.setFont(m_control->segmentFont(selected));
        painter.setPen(color);
        painter.drawText(QRectF(rect()), Qt::AlignCenter, label());
        if (FocusRing::visible(this)) {
            if (selected) {
                FocusRing::paintOnFill(painter, QRectF(rect()), height() / 2.0, Theme::ink.on(this),
                                       Theme::surface.on(this));
            } else {
                FocusRing::paint(painter, QRectF(rect()), height() / 2.0, Theme::ink.on(this));
            }
        }
    }

private:
    SegmentedControl* m_control;
    int m_index;
};

namespace {

// One choice among several: a screen reader says which is chosen only of radio buttons, so the
// segments are radio buttons, checked when chosen, in a group named by the control's label.
class AccessibleSegment final : public QAccessibleWidget {
public:
    explicit AccessibleSegment(SegmentButton* segment) : QAccessibleWidget(segment, QAccessible::RadioButton) {}

    QString text(QAccessible::Text t) const override {
        // With no name set on the segment, the screen reader hears its label.
        if (t == QAccessible::Name && segment()->accessibleName().isEmpty()) {
            return segment()->label();
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = segment()->isSelected();
        return s;
    }

    // Press is offered first; doAction presses only an enabled segment and passes any other action
    // on.
    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString& name) override {
        if (name != pressAction()) {
            QAccessibleWidget::doAction(name);
        } else if (segment()->isEnabled()) {
            segment()->click();
        }
    }

private:
    SegmentButton* segment() const { return static_cast<SegmentButton*>(widget()); }
};

// The class names carry the namespace, as in the meta-object. The control becomes a Grouping so
// that its radio buttons read as one group. Anything else gets nullptr, which leaves it to Qt's
// other factories.
QAccessibleInterface* segmentedControlAccessibleFactory(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType()) {
        return nullptr;
    }
    if (className == QLatin1String("fernholm::SegmentButton")) {
        return new AccessibleSegment(static_cast<SegmentButton*>(object));
    }
    if (className == QLatin1String("fernholm::SegmentedControl")) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Grouping);
    }
    return nullptr;
}

} // namespace

SegmentedControl::SegmentedControl(const QList<Option>& options, qreal height, qreal fontSize, const ThemeColor& track,
                                   QWidget* parent)
    : QWidget(parent), m_height(height), m_fontSize(fontSize), m_track(track) {
    // The static initialiser installs the factory once per process, on the first construction.
    static const bool installed = [] {
        QAccessible::installFactory(segmentedControlAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setOptions(options);
}

void SegmentedControl::setOptions(const QList<Option>& options) {
    m_options = options;
    rebuild();
}

void SegmentedControl::setSelection(const QVariant& value) {
    // Nothing happens unless the selected index changes: setting the same value again, or two
    // values that match no option (-1), is a no-op.
    const int before = selectedIndex();
    m_selection = value;
    const int after = selectedIndex();
    if (before == after) {
        return;
    }
    relayout(); // the bold label is wider
    if (QAccessible::isActive()) {
        // The old segment and the new one each get a state change; the checked flag says which
        // state changed, not its new value.
        for (int index : {before, after}) {
            if (index >= 0) {
                QAccessible::State changed;
                changed.checked = true;
                QAccessibleStateChangeEvent event(m_segments[index], changed);
                QAccessible::updateAccessibility(&event);
            }
        }
    }
}

int SegmentedControl::selectedIndex() const {
    // An invalid QVariant means no selection; with duplicate values the first matching option
    // wins.
    if (!m_selection.isValid()) {
        return -1;
    }
    for (qsizetype i = 0; i < m_options.size(); ++i) {
        if (m_options[i].value == m_selection) {
            return int(i);
        }
    }
    return -1;
}

void SegmentedControl::setTrack(const ThemeColor& track) {
    m_track = track;
    update();
}

qreal SegmentedControl::segmentPadding() const {
    // Controls taller than 32 get 18 px of padding per side, others 14.
    return m_height > 32 ? 18 : 14;
}

QFont SegmentedControl::segmentFont(bool selected) const {
    return Fonts::sans(m_fontSize, selected ? 600 : 500);
}

qreal SegmentedControl::segmentWidth(int index) const {
    const bool selected = index == selectedIndex();
    const qreal label = QFontMetricsF(segmentFont(selected)).horizontalAdvance(m_options.value(index).label);
    // Whole pixels, so that every segment and its label land on the pixel grid.
    return ceilToInt(label) + 2 * segmentPadding();
}

QRectF SegmentedControl::segmentRect(int index) const {
    if (index < 0 || index >= m_options.size()) {
        return {};
    }
    qreal x = trackPadding;
    // Each earlier segment adds its width and one gap: with widths 90 and 70, the second segment
    // starts at 4 + 90 + 4 = 98.
    for (int i = 0; i < index; ++i) {
        x += segmentWidth(i) + spacing;
    }
    return QRectF(x, trackPadding, segmentWidth(index), m_height);
}

QList<QWidget*> SegmentedControl::segments() const {
    QList<QWidget*> all;
    for (SegmentButton* segment : m_segments) {
        all << segment;
    }
    return all;
}

QSize SegmentedControl::sizeHint() const {
    // Widths 90 and 70 at height 36 give 8 + 90 + 4 + 70 = 172 by 44.
    qreal width = 2 * trackPadding;
    for (int i = 0; i < m_options.size(); ++i) {
        width += segmentWidth(i) + (i > 0 ? spacing : 0);
    }
    return QSize(ceilToInt(width), ceilToInt(m_height + 2 * trackPadding));
}

QSize SegmentedControl::minimumSizeHint() const {
    return sizeHint();
}

void SegmentedControl::choose(int index) {
    // An index out of range is ignored. activated() is emitted even when the value was already
    // selected.
    if (index < 0 || index >= m_options.size()) {
        return;
    }
    const QVariant value = m_options[index].value;
    setSelection(value);
    Q_EMIT activated(value);
}

void SegmentedControl::rebuild() {
    // Options always get fresh segments, so m_segments and m_options keep the same length, which
    // setSelection relies on when it indexes m_segments.
    qDeleteAll(m_segments);
    m_segments.clear();
    for (int i = 0; i < m_options.size(); ++i) {
        auto* segment = new SegmentButton(this, i);
        // A child created after its parent was shown stays hidden until shown.
        segment->show();
        m_segments << segment;
    }
    relayout();
}

void SegmentedControl::relayout() {
    for (int i = 0; i < m_segments.size(); ++i) {
        // Widths and both margins are whole pixels, so the aligned rectangle equals the computed
        // one.
        m_segments[i]->setGeometry(segmentRect(i).toAlignedRect());
        m_segments[i]->update();
    }
    // The control's size is exactly its content; a layout can neither stretch nor shrink it.
    setFixedSize(sizeHint());
    updateGeometry();
    update();
}

void SegmentedControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) {
        painter.setOpacity(disabledOpacity);
    }
    // The track spans the hinted width, the same sum the segments were placed by.
    const QRectF whole(0, 0, sizeHint().width(), m_height + 2 * trackPadding);
    Paint::fill(painter, Paint::capsule(whole), m_track.on(this));
    const int selected = selectedIndex();
    if (selected >= 0) {
        const QPainterPath capsule = Paint::capsule(segmentRect(selected));
        // A faint shadow one pixel down, drawn before the capsule so the capsule covers all but
        // its edge.
        Paint::softShadow(painter, capsule, QColor::fromRgbF(0, 0, 0, 0.08f), 1, QPointF(0, 1));
        // An ink capsule: a raised surface capsule on a muted track is nearly invisible (about
        // 1.05:1 in dark, 1.25:1 in light); ink stands well above 3:1 on any track.
        Paint::fill(painter, capsule, Theme::ink.on(this));
    }
}

} // namespace fernholm

#include "SegmentedControl.moc"

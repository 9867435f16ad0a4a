/*
 * Implements the two-state switch over SwitchKnob. The size picks the track and knob metrics, and
 * a click only emits toggleRequested with the opposite of m_on. setOn() moves the knob and informs
 * accessibility. Painting reads the knob's live position, so the track colour blends from off to
 * on as the knob slides.
 */
#include "FernholmApp/components/controls/VSwitch.h"

#include "FernholmApp/components/controls/EnterKey.h"
#include "FernholmKit/text/L10n.h"

#include "FernholmApp/components/controls/AccessibleToggle.h"

#include <QAccessible>
#include <QKeyEvent>

namespace fernholm {

void fillCheckState(const VSwitch& control, QAccessible::State& state) {
    state.checked = control.isOn();
}

// The fields are track width, track height, knob size and inset. In each size the height is the
// knob plus twice the inset, for example hero 32 + 2 × 4 = 40.
VSwitch::Metrics VSwitch::metrics(Size size) {
    switch (size) {
    case Size::hero:
        return {72, 40, 32, 4};
    case Size::regular:
        return {48, 28, 22, 3};
    case Size::small:
        return {44, 26, 20, 3};
    }
    // Only a value outside the enum reaches this line; it falls back to the regular metrics.
    return metrics(Size::regular);
}

VSwitch::VSwitch(Size size, const ThemeColor& onColor, const ThemeColor& offColor, const QString& label,
                 QWidget* parent)
    : QAbstractButton(parent), m_size(size), m_onColor(onColor), m_offColor(offColor), m_label(label) {
    static const bool installed = [] {
        QAccessible::installFactory(&AccessibleToggle<VSwitch>::factory);
        return true;
    }();
    Q_UNUSED(installed);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::clicked, this, [this] { Q_EMIT toggleRequested(!m_on); });
}

void VSwitch::setOn(bool on) {
    // An unchanged value returns early, so there is no slide and no accessibility event.
    if (on == m_on) {
        return;
    }
    m_on = on;
    m_knob.slideTo(on ? 1.0 : 0.0);
    if (QAccessible::isActive()) {
        QAccessible::State changed;
        changed.checked = true;
        QAccessibleStateChangeEvent stateEvent(this, changed);
        QAccessible::updateAccessibility(&stateEvent);
        QAccessibleValueChangeEvent valueEvent(this, valueText());
        QAccessible::updateAccessibility(&valueEvent);
    }
}

void VSwitch::setSwitchSize(Size size) {
    // Layouts must ask for the size hint again, which now comes from the metrics of the new size.
    m_size = size;
    updateGeometry();
    update();
}

void VSwitch::setColors(const ThemeColor& onColor, const ThemeColor& offColor) {
    m_onColor = onColor;
    m_offColor = offColor;
    update();
}

void VSwitch::setLabel(const QString& label) {
    if (label == m_label) {
        return;
    }
    m_label = label;
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

QString VSwitch::valueText() const {
    return m_on ? fernholm::tr("On") : fernholm::tr("Off");
}

QRectF VSwitch::trackRect() const {
    return m_knob.trackRect(metrics(m_size));
}

QRectF VSwitch::knobRect() const {
    return m_knob.knobRect(metrics(m_size));
}

QSize VSwitch::sizeHint() const {
    return SwitchKnob::sizeHint(metrics(m_size));
}

QSize VSwitch::minimumSizeHint() const {
    return sizeHint();
}

bool VSwitch::hitButton(const QPoint& pos) const {
    return m_knob.hits(metrics(m_size), pos);
}

void VSwitch::paintEvent(QPaintEvent*) {
    // The knob position is the blend factor for the track colour; for example, 0.5 mid-slide gives
    // an even mix of off and on.
    m_knob.paint(metrics(m_size), SwitchKnob::mix(m_offColor.on(this), m_onColor.on(this), m_knob.position()), 1.5);
}

void VSwitch::keyPressEvent(QKeyEvent* event) {
    if (!pressOnEnter(this, event)) {
        QAbstractButton::keyPressEvent(event);
    }
}

} // namespace fernholm

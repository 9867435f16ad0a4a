/*
 * Builds the rows of a settings screen and the card that groups them. SettingRow and LinkRow share
 * rowLayout(): a SettingLabel stretched at the leading edge and, at the trailing edge, a control
 * or a RowSymbol arrow at its own size. SettingLabel announces detail changes with
 * detailChanged(), which SettingRow forwards to its control's accessible description.
 * SettingsSection keeps three parallel lists: the rows, their shown flags and the dividers between
 * them. After every addRow() or setRowShown(), placeDividers() recomputes which dividers show.
 */
#include "FernholmApp/components/layout/SettingsRows.h"

#include "FernholmApp/components/controls/EnterKey.h"
#include "FernholmApp/components/controls/FocusRing.h"
#include "FernholmApp/components/layout/LayoutHelpers.h"
#include "FernholmApp/components/layout/RowDivider.h"
#include "FernholmApp/components/layout/Surface.h"
#include "FernholmApp/components/text/SectionLabel.h"
#include "FernholmApp/components/text/TextLabel.h"
#include "FernholmApp/theme/Fonts.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace fernholm {

namespace {

constexpr int rowInsetH = 22;
constexpr int rowInsetV = 16;

// Label at the leading edge, the trailing widget (if any) at the other, vertically centred.
QHBoxLayout* rowLayout(QWidget* row, SettingLabel* label, QWidget* trailing) {
    // Built with the row as parent, the layout becomes the row's own, and the label and trailing
    // widget added to it become the row's children.
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(rowInsetH, rowInsetV, rowInsetH, rowInsetV);
    layout->setSpacing(16);
    // Stretch 1 gives the label all the width that the trailing widget, at its size hint, leaves.
    layout->addWidget(label, 1, Qt::AlignVCenter);
    if (trailing) {
        layout->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    return layout;
}

} // namespace

SettingLabel::SettingLabel(const QString& title, const std::optional<QString>& detail, QWidget* parent)
    : QWidget(parent) {
    growsForWidth(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // 3 px between title and detail; a hidden detail takes neither room nor spacing in the box
    // layout.
    column->setSpacing(3);
    m_title = new TextLabel(title, Fonts::sans(14, 500), Theme::ink);
    growsForWidth(m_title);
    column->addWidget(m_title);
    m_detail = new TextLabel(QString(), Fonts::sans(13, 400), Theme::dim);
    growsForWidth(m_detail);
    column->addWidget(m_detail);
    setDetail(detail);
}

void SettingLabel::setDetail(const std::optional<QString>& detail) {
    m_detail->setText(detail.value_or(QString()));
    m_detail->setVisible(detail.has_value());
    // Emits on every call, also with an unchanged text, and emits an empty string when there is no
    // detail; the call from the constructor emits before anything can be connected.
    Q_EMIT detailChanged(detail.value_or(QString()));
}

RowSymbol::RowSymbol(const QString& name, qreal size, IconWeight weight, const ThemeColor& color, QWidget* parent)
    : QWidget(parent), m_name(name), m_size(size), m_weight(weight), m_color(color) {
    // Rounded up so the whole symbol fits: 13 gives 13×13, and 13.5 gives 14×14 with the symbol
    // drawn in the top-left 13.5 square.
    const int side = int(std::ceil(size));
    setFixedSize(side, side);
}

void RowSymbol::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    Icons::paint(painter, m_name, QRectF(0, 0, m_size, m_size), m_weight, m_color.on(this));
}

SettingRow::SettingRow(const QString& title, const std::optional<QString>& detail, QWidget* control, QWidget* parent)
    : QWidget(parent), m_label(new SettingLabel(title, detail)), m_control(control) {
    growsForWidth(this);
    rowLayout(this, m_label, m_control);
    if (m_control) {
        // A screen reader on the control says what the detail line beside it says.
        m_control->setAccessibleDescription(detail.value_or(QString()));
        // With the control as the context object, the connection ends when the control is
        // destroyed.
        connect(m_label, &SettingLabel::detailChanged, m_control,
                [control = m_control](const QString& text) { control->setAccessibleDescription(text); });
    }
}

LinkRow::LinkRow(const QString& title, const std::optional<QString>& detail, QWidget* parent)
    : QAbstractButton(parent), m_label(new SettingLabel(title, detail)),
      m_arrow(new RowSymbol(QStringLiteral("arrow.right"), 13, IconWeight::regular, Theme::faint)) {
    growsForWidth(this);
    // The text is never drawn, since paintEvent() draws only the focus ring, but it names the
    // button for assistive technology.
    setText(title);
    // Tab only, so a click does not leave the row focused.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    // The row takes every click, wherever it lands.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    rowLayout(this, m_label, m_arrow);
    // The effect stays off while the row is enabled; changeEvent() switches it on with the
    // disabled state.
    m_fade = new QGraphicsOpacityEffect(this);
    m_fade->setOpacity(0.5);
    m_fade->setEnabled(false);
    setGraphicsEffect(m_fade);
}

qreal LinkRow::drawnOpacity() const {
    // Mirrors the fade effect that changeEvent() switches with the enabled state.
    return isEnabled() ? 1.0 : 0.5;
}

void LinkRow::paintEvent(QPaintEvent*) {
    // The label and arrow paint themselves as children; the row itself draws only the focus ring,
    // and only when FocusRing::visible() says it shows.
    if (!FocusRing::visible(this)) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    FocusRing::paint(painter, QRectF(rect()), 8, Theme::ink.on(this), 4);
}

void LinkRow::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        m_fade->setEnabled(!isEnabled());
    }
}

void LinkRow::keyPressEvent(QKeyEvent* event) {
    // Keys that pressOnEnter() does not take go to QAbstractButton, which presses on Space.
    if (!pressOnEnter(this, event)) {
        QAbstractButton::keyPressEvent(event);
    }
}

SettingsSection::SettingsSection(const QString& title, QWidget* parent) : QWidget(parent) {
    growsForWidth(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // 10 px between the section label and the card.
    column->setSpacing(10);
    m_title = new SectionLabel(title, Theme::faint);
    // AlignLeft keeps the label at its own width rather than the column's.
    column->addWidget(m_title, 0, Qt::AlignLeft);
    m_card = cardSurface(Theme::cardRadius, Theme::surface);
    growsForWidth(m_card);
    column->addWidget(m_card);
}

void SettingsSection::addRow(QWidget* row) {
    // Every row but the first gets a divider above it, so there is always one divider fewer than
    // rows and m_dividers[i] sits above m_rows[i + 1].
    if (!m_rows.isEmpty()) {
        auto* divider = new RowDivider;
        m_dividers.append(divider);
        m_card->body()->addWidget(divider);
    }
    m_rows.append(row);
    // A new row counts as shown whatever its widget's own visibility.
    m_shown.append(true);
    m_card->body()->addWidget(row);
    placeDividers();
}

void SettingsSection::setRowShown(QWidget* row, bool shown) {
    const qsizetype index = m_rows.indexOf(row);
    // An unknown row (indexOf() gives -1) or an unchanged state changes nothing.
    if (index < 0 || m_shown.at(index) == shown) {
        return;
    }
    m_shown[index] = shown;
    row->setVisible(shown);
    placeDividers();
}

QList<QWidget*> SettingsSection::shownRows() const {
    QList<QWidget*> rows;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_shown.at(i)) {
            rows.append(m_rows.at(i));
        }
    }
    return rows;
}

QList<QWidget*> SettingsSection::shownDividers() const {
    QList<QWidget*> dividers;
    for (QWidget* divider : m_dividers) {
        // isHidden() rather than isVisible(), so the answer does not depend on whether the section
        // is on screen.
        if (!divider->isHidden()) {
            dividers.append(divider);
        }
    }
    return dividers;
}

void SettingsSection::placeDividers() {
    // A divider stands between two shown rows only.
    bool anyAbove = !m_shown.isEmpty() && m_shown.first();
    for (qsizetype i = 0; i < m_dividers.size(); ++i) {
        // i + 1 stays in range by the one-divider-fewer rule that addRow() keeps.
        const bool rowShown = m_shown.at(i + 1);
        m_dividers.at(i)->setVisible(rowShown && anyAbove);
        anyAbove = anyAbove || rowShown;
    }
}

} // namespace fernholm

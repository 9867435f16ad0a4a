/*
 * Small painted widgets for the home page. StateDot draws a dot with an optional translucent halo.
 * ProviderChip lays a mark disc, a name and a StateDot on a painted capsule. VerticalLine and
 * SymbolView paint a hairline and an icon. Colours are ThemeColors resolved against the widget at
 * paint time via on(this). arrangeWidgets reorders a box layout to match a list with as few moves
 * as it can.
 */
#include "FernholmApp/components/activity/StatusWidgets.h"

#include "FernholmApp/components/text/ProviderLogo.h"
#include "FernholmApp/components/text/TextLabel.h"
#include "FernholmApp/theme/Appearance.h"
#include "FernholmApp/theme/Fonts.h"
#include "FernholmApp/theme/Icons.h"
#include "FernholmApp/theme/Painting.h"

#include <QBoxLayout>
#include <QPainter>

namespace fernholm {

StateDot::StateDot(qreal diameter, qreal halo, const ThemeColor& color, QWidget* parent)
    : QWidget(parent), m_diameter(diameter), m_halo(halo), m_color(color) {
    // The side covers the halo on both sides, rounded up: diameter 8 with halo 3 gives 14.
    const int side = int(std::ceil(diameter + 2 * halo));
    setFixedSize(side, side);
    // Clicks pass through to the widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void StateDot::setColor(const ThemeColor& color) {
    // An equal colour skips the repaint.
    if (color == m_color) {
        return;
    }
    m_color = color;
    update();
}

void StateDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QPointF centre = QRectF(rect()).center();
    // A halo of 0, as in ProviderChip's dot, draws no translucent disc.
    if (m_halo > 0) {
        painter.setBrush(m_color.opacity(0.18).on(this));
        // The outer radius is 8/2 + 3 = 7, half of the 14 px side.
        const qreal r = m_diameter / 2 + m_halo;
        painter.drawEllipse(centre, r, r);
    }
    painter.setBrush(m_color.on(this));
    painter.drawEllipse(centre, m_diameter / 2, m_diameter / 2);
}

namespace {

// The provider's mark centred on a white disc, always in the light scheme.
class MarkDisc : public QWidget {
public:
    MarkDisc(const QString& name, QWidget* parent) : QWidget(parent) {
        setFixedSize(20, 20);
        auto* logo = new ProviderLogo(name, 13, this);
        Appearance::force(this, ColorScheme::light);
        const QSize hint = logo->sizeHint();
        // Centres the logo with integer division: a 13×13 hint sits at 3,3 in the 20 px disc.
        logo->setGeometry((20 - hint.width()) / 2, (20 - hint.height()) / 2, hint.width(), hint.height());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(rect()));
    }
};

} // namespace

ProviderChip::ProviderChip(const QString& name, const QString& displayName, const ThemeColor& dotColor, QWidget* parent)
    : QWidget(parent), m_name(name) {
    setFixedHeight(32);
    auto* row = new QHBoxLayout(this);
    // A narrow left margin puts the disc close to the capsule's rounded start; the wider right
    // margin follows the dot.
    row->setContentsMargins(6, 0, 14, 0);
    row->setSpacing(8);
    row->addWidget(new MarkDisc(name, this), 0, Qt::AlignVCenter);
    m_label = new TextLabel(displayName, Fonts::sans(13, 400), Theme::heroInk, this);
    // One line keeps the name within the chip's fixed 32 px height.
    m_label->setMaxLines(1);
    row->addWidget(m_label, 0, Qt::AlignVCenter);
    m_dot = new StateDot(6, 0, dotColor, this);
    row->addWidget(m_dot, 0, Qt::AlignVCenter);
    // The accessible name follows the display name; setDisplayName keeps the two in step.
    setAccessibleName(displayName);
}

QString ProviderChip::displayName() const {
    return m_label->text();
}

void ProviderChip::setDisplayName(const QString& displayName) {
    m_label->setText(displayName);
    setAccessibleName(displayName);
}

void ProviderChip::setDotColor(const ThemeColor& color) {
    m_dot->setColor(color);
}

void ProviderChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    Paint::fill(painter, Paint::capsule(QRectF(rect())), Theme::heroChip.on(this));
}

VerticalLine::VerticalLine(QWidget* parent) : QWidget(parent) {
    setFixedWidth(1);
    // Expanding vertically lets the hairline stretch to the height of its row.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

void VerticalLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Theme::line.on(this));
}

SymbolView::SymbolView(const QString& name, qreal size, const ThemeColor& color, QWidget* parent)
    : QWidget(parent), m_name(name), m_size(size), m_color(color) {
    // The fixed side is rounded up (13.5 gives 14); the icon is drawn in an m_size square from the
    // origin.
    const int side = int(std::ceil(size));
    setFixedSize(side, side);
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    Icons::paint(painter, m_name, QRectF(0, 0, m_size, m_size), IconWeight::light, m_color.on(this));
}

void arrangeWidgets(QBoxLayout* layout, const QList<QWidget*>& widgets) {
    // Moves only what is out of place: a row added at the top is one insertion, not a refill.
    for (qsizetype i = 0; i < widgets.size(); ++i) {
        QWidget* wanted = widgets.at(i);
        // itemAt returns null past the end, so a list longer than the layout falls through to
        // insertion.
        QLayoutItem* item = layout->itemAt(int(i));
        if (item && item->widget() == wanted) {
            continue;
        }
        // Removed first so the layout holds the widget once, at its new index.
        if (layout->indexOf(wanted) >= 0) {
            layout->removeWidget(wanted);
        }
        // For example, layout [A,B] and list [C,A,B]: C is inserted at 0, then A and B match.
        layout->insertWidget(int(i), wanted);
    }
    // Trailing items beyond the list are taken out and their layout items deleted; the widgets
    // themselves stay alive.
    while (layout->count() > widgets.size()) {
        QLayoutItem* item = layout->takeAt(layout->count() - 1);
        delete item;
    }
}

} // namespace fernholm

/*
 * A floating capsule with a short notice, Discard and Save that slides down from above its
 * parent's top edge while fading in, and slides back out. setShown starts an animation, or turns
 * one round, that feeds apply a progress from 0 to 1. apply places the bar by that progress, fades
 * it with an opacity effect between the ends, and hides it again at 0. A separate shadow widget in
 * the same parent is painted behind the capsule only while the bar is visible and at rest. It
 * copies the bar's geometry on each move, resize, show and hide.
 */
#include "FernholmApp/pages/redaction/UnsavedChangesBar.h"

#include "FernholmApp/components/controls/Motion.h"
#include "FernholmApp/components/controls/PrimaryButton.h"
#include "FernholmApp/components/text/TextLabel.h"
#include "FernholmApp/theme/Fonts.h"
#include "FernholmApp/theme/Painting.h"
#include "FernholmApp/theme/Theme.h"
#include "FernholmKit/text/L10n.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QVariantAnimation>

#include <cmath>

namespace fernholm {

namespace {

// The slide's length before Motion::duration adjusts it for the area the bar floats over.
constexpr int slideMilliseconds = 150;
constexpr qreal shadowOpacity = 0.16;
// Blur radius and downward offset of the shadow, in pixels.
constexpr qreal shadowRadius = 12;
constexpr qreal shadowDrop = 4;

// The shadow is decoration: assistive technology is not shown it.
class HiddenShadow final : public QAccessibleWidget {
public:
    explicit HiddenShadow(QWidget* widget) : QAccessibleWidget(widget, QAccessible::NoRole) {}
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        // Marked invisible, so assistive technology skips the widget while Qt still gives it an
        // interface.
        s.invisible = true;
        return s;
    }
};

// Matches only a plain QWidget with the shadow's object name. Returning null lets Qt pick its
// usual interface for every other object.
QAccessibleInterface* shadowFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("QWidget") && object && object->isWidgetType() &&
        object->objectName() == QLatin1String("unsavedBarShadow")) {
        return new HiddenShadow(static_cast<QWidget*>(object));
    }
    return nullptr;
}

// The bar's shadow, behind the bar in its parent; clicks pass through it.
class BarShadow final : public QWidget {
public:
    BarShadow(const UnsavedChangesBar* bar, QWidget* parent) : QWidget(parent), m_bar(bar) {
        // A function-local static, so the factory is installed once per process, by the first
        // shadow made.
        static const bool installed = [] {
            QAccessible::installFactory(shadowFactory);
            return true;
        }();
        Q_UNUSED(installed);
        setObjectName(QStringLiteral("unsavedBarShadow"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Starts hidden. followWithShadow shows it when the bar is at rest.
        QWidget::hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The shadow takes the bar's geometry, so the bar's capsuleRect is also right in the
        // shadow's own coordinates.
        Paint::softShadow(painter, Paint::capsule(m_bar->capsuleRect()),
                          QColor::fromRgbF(0, 0, 0, float(shadowOpacity)), shadowRadius, QPointF(0, shadowDrop));
    }

private:
    // Not owned. The bar deletes the shadow.
    const UnsavedChangesBar* m_bar;
};

} // namespace

UnsavedChangesBar::UnsavedChangesBar(QWidget* parent) : QWidget(parent) {
    // Without a parent there is no shadow, and followWithShadow returns early.
    if (parent) {
        m_shadow = new BarShadow(this, parent);
    }
    auto* row = new QHBoxLayout(this);
    // The shadow margins are part of the widget, so the row's padding adds them to the capsule's
    // inner padding.
    row->setContentsMargins(shadowMargins + QMargins(16, 6, 6, 6));
    row->setSpacing(10);
    // The widget takes its layout's size hint exactly, and place() relies on sizeHint for the
    // geometry it sets.
    row->setSizeConstraint(QLayout::SetFixedSize);

    m_text = new TextLabel(fernholm::tr("Unsaved changes"), Fonts::sans(13, 400), Theme::dim);
    m_text->setMaxLines(1);
    m_discard = new PrimaryButton(fernholm::tr("Discard"), PrimaryButton::Style::secondary);
    m_discard->setArrow(false);
    m_save = new PrimaryButton(fernholm::tr("Save"), PrimaryButton::Style::primary);
    m_save->setArrow(false);
    row->addWidget(m_text, 0, Qt::AlignVCenter);
    row->addWidget(m_discard, 0, Qt::AlignVCenter);
    row->addWidget(m_save, 0, Qt::AlignVCenter);

    QWidget::hide();
}

UnsavedChangesBar::~UnsavedChangesBar() {
    // The shadow belongs to the bar's parent, not to the bar, so it is deleted here to go with the
    // bar.
    delete m_shadow;
}

QSize UnsavedChangesBar::sizeHint() const {
    return layout()->sizeHint();
}

QRectF UnsavedChangesBar::capsuleRect() const {
    return QRectF(rect()).adjusted(shadowMargins.left(), shadowMargins.top(), -shadowMargins.right(),
                                   -shadowMargins.bottom());
}

void UnsavedChangesBar::setShown(bool shown) {
    // Repeated calls with the same value return here, so a slide under way is not restarted.
    if (shown == m_shown) {
        return;
    }
    m_shown = shown;
    delete m_slide; // a slide under way turns round from where it is
    const qreal target = shown ? 1.0 : 0.0;
    if (shown) {
        show();
        // Shown and raised before the slide, so it is drawn over the page's content from the first
        // frame.
        raise();
    }
    // The bar itself is hidden when it starts to come in: the area it floats over decides.
    const int duration = Motion::duration(parentWidget() ? parentWidget() : this, slideMilliseconds);
    // When Motion::duration gives no time, the bar jumps straight to its end state without an
    // animation.
    if (duration <= 0) {
        apply(target);
        return;
    }
    m_slide = new QVariantAnimation(this);
    // Starting from the current progress makes a reversed slide continue from where the bar is.
    m_slide->setStartValue(m_progress);
    m_slide->setEndValue(target);
    m_slide->setDuration(duration);
    m_slide->setEasingCurve(Motion::easeOut());
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) { apply(value.toReal()); });
    // The exact target is applied at the end, so the bar rests at exactly 0 or 1 and goes through
    // the settled branch.
    connect(m_slide, &QVariantAnimation::finished, this, [this, target] { apply(target); });
    m_slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void UnsavedChangesBar::apply(qreal progress) {
    m_progress = progress;
    place();
    const bool settled = progress <= 0.0 || progress >= 1.0;
    if (settled) {
        // No effect at rest: the bar paints straight into the page.
        setGraphicsEffect(nullptr);
        followWithShadow();
    } else {
        auto* fade = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
        if (!fade) {
            fade = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(fade);
            // Adding the effect changes the rest state, so the shadow is hidden at once.
            followWithShadow();
        }
        fade->setOpacity(progress);
    }
    // Hides only at 0 while not shown, so a bar coming in from 0 stays visible.
    if (progress <= 0.0 && !m_shown) {
        hide();
    }
}

void UnsavedChangesBar::place() {
    const QWidget* area = parentWidget();
    if (!area) {
        return;
    }
    adjustSize();
    const QSize size = sizeHint();
    // The capsule's trailing edge is kept trailingGap from the area's edge: its right edge in
    // left-to-right layouts, its left edge in right-to-left ones.
    const int x = layoutDirection() == Qt::RightToLeft
                      ? trailingGap - shadowMargins.left()
                      : area->width() - trailingGap - (size.width() - shadowMargins.right());
    const int restY = topGap - shadowMargins.top();
    const int hiddenY = -size.height();
    // Moves linearly from fully above the area to the rest position. With height 60 and restY 8,
    // progress 0 gives −60, 0.5 gives −26 and 1 gives 8.
    const int y = int(std::lround(hiddenY + (restY - hiddenY) * m_progress));
    setGeometry(x, y, size.width(), size.height());
}

void UnsavedChangesBar::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LayoutDirectionChange) {
        place();
    }
    QWidget::changeEvent(event);
}

void UnsavedChangesBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = capsuleRect();
    // A radius of half the height gives fully round ends.
    Paint::outlined(painter, capsule, capsule.height() / 2, Theme::surface.on(this), Theme::cardEdge.on(this));
}

void UnsavedChangesBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Only the capsule (a pixel round it, for its smoothed edge) takes input and paints.
    const QRectF capsule = capsuleRect().adjusted(-1, -1, 1, 1);
    setMask(QRegion(Paint::capsule(capsule).toFillPolygon().toPolygon()));
    followWithShadow();
}

void UnsavedChangesBar::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    followWithShadow();
}

void UnsavedChangesBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    followWithShadow();
}

void UnsavedChangesBar::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    followWithShadow();
}

void UnsavedChangesBar::followWithShadow() {
    if (!m_shadow) {
        return;
    }
    // The shadow shows with the bar at rest; while the bar slides and fades it would not fade.
    const bool rest = isVisible() && !graphicsEffect();
    // The geometry is copied even while the shadow is hidden, so it is in place when it next
    // appears.
    m_shadow->setGeometry(geometry());
    m_shadow->setVisible(rest);
    if (rest) {
        // Stacked under each time, because raise() in setShown can put the bar above a shadow that
        // was stacked earlier.
        m_shadow->stackUnder(this);
        m_shadow->update();
    }
}

} // namespace fernholm

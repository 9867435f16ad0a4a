/*
 * Builds the guided tour's card: a row of step dots, a title, a body text, a sample button shown
 * on one step, and Skip, Back and Next buttons, all refilled by refresh() from the Tour. The
 * buttons only call the tour's operations and the owner's callbacks; the card then redraws because
 * it listens to the tour's indexChanged signal, so a change of step made elsewhere updates it too.
 * A separate TourShadow widget, a sibling under the same parent, draws the drop shadow, and
 * followParent() keeps it at the card's place, size, visibility, parent and stacking after every
 * relevant event. TourDots installs an accessibility factory once, so a screen reader announces
 * the step position of the otherwise painted-only dots.
 */
#include "FernholmApp/shell/TourOverlay.h"

#include "FernholmApp/components/controls/EnterKey.h"
#include "FernholmApp/components/controls/FocusRing.h"
#include "FernholmApp/components/controls/PrimaryButton.h"
#include "FernholmApp/components/text/TextLabel.h"
#include "FernholmApp/theme/Fonts.h"
#include "FernholmApp/theme/Painting.h"
#include "FernholmApp/theme/TextPainting.h"
#include "FernholmKit/presentation/Tour.h"
#include "FernholmKit/text/L10n.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

#include <cmath>

namespace fernholm {

namespace {

constexpr qreal dotSize = 6;
constexpr qreal dotGap = 6;
// The step count is fixed when compiling, from allTourSteps; both the number of dots drawn and the
// spoken total come from it.
constexpr int stepCount = int(allTourSteps.size());

// A text button without chrome: sans 12/500 in Theme::dim.
class PlainButton final : public QAbstractButton {
public:
    PlainButton(const QString& title, QWidget* parent) : QAbstractButton(parent) {
        setText(title);
        setFont(Fonts::sans(12, 500));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        // The text is measured on one line (1e6 works as an unbounded width), then given 2 px of
        // room on each side and at least 28 px of height, so the button stays easy to click.
        const QSizeF text = Text::size(this->text(), font(), 1e6);
        return QSize(int(std::ceil(text.width())) + 4, std::max(28, int(std::ceil(text.height()))));
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // pressOnEnter takes the key when it returns true; otherwise the ordinary button keys
        // apply.
        if (!pressOnEnter(this, event)) {
            QAbstractButton::keyPressEvent(event);
        }
    }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor color = Theme::dim.on(this);
        if (isDown()) {
            // While pressed, the text keeps its colour but drops to 60 % of its opacity.
            color.setAlphaF(color.alphaF() * 0.6);
        }
        p.setFont(font());
        p.setPen(color);
        p.drawText(QRectF(rect()), Qt::AlignCenter, text());
        if (FocusRing::visible(this)) {
            // The ring's radius is half the height, so it is fully rounded at the ends, and it
            // takes the text's current colour.
            FocusRing::paint(p, QRectF(rect()), height() / 2.0, color);
        }
    }
};

// A painted widget has no text of its own, so this interface gives it spokenText() as its
// accessible name.
class AccessibleDots final : public QAccessibleWidget {
public:
    explicit AccessibleDots(TourDots* dots) : QAccessibleWidget(dots, QAccessible::StaticText) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            return static_cast<const TourDots*>(widget())->spokenText();
        }
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* tourOverlayAccessibleFactory(const QString& className, QObject* object) {
    // The match is on the meta-object class name, which includes the namespace; every other object
    // gets nullptr, so Qt falls back to its other factories.
    if (className == QLatin1String("fernholm::TourDots") && object && object->isWidgetType()) {
        return new AccessibleDots(static_cast<TourDots*>(object));
    }
    return nullptr;
}

constexpr qreal shadowRadius = 14;
constexpr QPointF shadowOffset{0, 6};

} // namespace

// The card's shadow: a sibling laid just under the card, larger than it, that lets every click
// through, so that only the card itself takes mouse events.
class TourShadow final : public QWidget {
    Q_OBJECT

public:
    explicit TourShadow(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }
    // The widget reaches past the card by three blur radii plus the downward offset: ceil(3 × 14 +
    // 6) = 48 px on every side.
    static int margin() { return int(std::ceil(3 * shadowRadius + shadowOffset.y())); }
    void follow(const QWidget* card) {
        const int m = margin();
        // Card and shadow share a parent, so the card's geometry is already in the right
        // coordinates; it only needs to grow by the margin.
        setGeometry(card->geometry().adjusted(-m, -m, m, m));
        setVisible(card->isVisible());
        // stackUnder takes a non-const widget and needs a sibling, which is why the shadow is
        // created under the card's parent.
        stackUnder(const_cast<QWidget*>(card));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int m = margin();
        // The card's own rectangle is found again by taking the margin back off, so the shadow is
        // drawn exactly beneath it, at 18 % black.
        const QRectF card = QRectF(rect()).adjusted(m, m, -m, -m);
        Paint::softShadow(p, Paint::roundedRect(card, Theme::cardRadius), QColor(0, 0, 0, qRound(255 * 0.18)),
                          shadowRadius / 2, shadowOffset);
    }
};

// --- Dots ---

TourDots::TourDots(QWidget* parent) : QWidget(parent) {
    // The static local runs its lambda only on the first construction, so the factory is installed
    // once per process however many dot rows exist.
    static const bool installed = [] {
        QAccessible::installFactory(tourOverlayAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TourDots::setIndex(int index) {
    // An unchanged index returns early, which saves a repaint and a needless NameChanged
    // announcement.
    if (index == m_index) {
        return;
    }
    m_index = index;
    update();
    // The notification is sent only while an accessibility client is active.
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

QString TourDots::spokenText() const {
    // The spoken number counts from one: index 0 reads as step 1 of the total.
    return fernholm::tr(QStringLiteral("Tour step {n} of {total}"),
                        {{QStringLiteral("n"), m_index + 1}, {QStringLiteral("total"), stepCount}});
}

QRectF TourDots::dotRect(int i) const {
    // Dots stand left to right, 12 px apart: for example, dot 2 starts at x = 2 × (6 + 6) = 24.
    return QRectF(i * (dotSize + dotGap), 0, dotSize, dotSize);
}

QSize TourDots::sizeHint() const {
    // For example, with four steps the row is 4 × 6 + 3 × 6 = 42 px wide and 6 px high.
    return QSize(int(stepCount * dotSize + (stepCount - 1) * dotGap), int(dotSize));
}

void TourDots::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < stepCount; ++i) {
        // Only the dot at m_index takes the token colour; an index outside 0 to stepCount − 1
        // leaves every dot in the hairline colour.
        p.setBrush((i == m_index ? Theme::token : Theme::hairline).on(this));
        p.drawEllipse(dotRect(i));
    }
}

// --- Card ---

TourOverlay::TourOverlay(Tour& tour, std::function<void()> onStep, std::function<void()> openSample, QWidget* parent)
    : Card(CardStyle::surface, Theme::cardPadding, parent), m_tour(tour), m_onStep(std::move(onStep)),
      m_openSample(std::move(openSample)) {
    // A fixed width keeps the layout in step with sizeHint(), which works out the height for
    // exactly cardWidth.
    setFixedWidth(cardWidth);
    body()->setSpacing(10);

    m_dots = new TourDots(this);
    body()->addWidget(m_dots, 0, Qt::AlignLeft);
    // The title and body start empty; refresh() at the end of the constructor fills them.
    m_title = new TextLabel(QString(), Fonts::display(20), Theme::ink, this);
    m_title->setHeading(true);
    body()->addWidget(m_title);
    m_body = new TextLabel(QString(), Fonts::sans(13, 400), Theme::dim, this);
    body()->addWidget(m_body);
    m_sample = new PrimaryButton(fernholm::tr("Try it on a sample file"), PrimaryButton::Style::small, this);
    m_sample->setArrow(false);
    body()->addWidget(m_sample, 0, Qt::AlignLeft);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 4, 0, 0);
    buttons->setSpacing(8);
    m_skip = new PlainButton(fernholm::tr("Skip tour"), this);
    m_back = new PrimaryButton(fernholm::tr("Back"), PrimaryButton::Style::secondary, this);
    m_back->setArrow(false);
    m_forward = new PrimaryButton(fernholm::tr("Next"), PrimaryButton::Style::primary, this);
    m_forward->setArrow(false);
    buttons->addWidget(m_skip, 0, Qt::AlignVCenter);
    buttons->addStretch(1);
    buttons->addWidget(m_back, 0, Qt::AlignVCenter);
    buttons->addWidget(m_forward, 0, Qt::AlignVCenter);
    body()->addLayout(buttons);

    // Only while the card is shown: a hidden widget's shortcut does not fire.
    m_escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // With a window context, Escape works anywhere in the card's window while the card is shown,
    // and it goes through Skip's click so both take the same path.
    m_escape->setContext(Qt::WindowShortcut);
    connect(m_escape, &QShortcut::activated, m_skip, &QAbstractButton::click);

    // Skip only tells the tour; unlike Back and Next, it does not call onStep.
    connect(m_skip, &QAbstractButton::clicked, this, [this] { m_tour.skip(); });
    connect(m_back, &QAbstractButton::clicked, this, [this] {
        // The tour moves first, so by the time onStep runs, the card has refreshed and the
        // callback sees the new step.
        m_tour.back();
        if (m_onStep) {
            m_onStep();
        }
    });
    connect(m_forward, &QAbstractButton::clicked, this, [this] {
        m_tour.next();
        if (m_onStep) {
            m_onStep();
        }
    });
    // Opening the sample leaves the tour on its current step.
    connect(m_sample, &QAbstractButton::clicked, this, [this] {
        if (m_openSample) {
            m_openSample();
        }
    });
    connect(&m_tour, &Tour::indexChanged, this, &TourOverlay::refresh);

    // The constructor fills the card for the current step, and it creates the shadow at once if a
    // parent was already given.
    refresh();
    followParent();
}

void TourOverlay::refresh() {
    const TourStep step = m_tour.step();
    const TourCopy copy = step.copy();
    m_dots->setIndex(m_tour.index());
    m_title->setText(copy.title);
    m_body->setText(copy.body);
    m_sample->setVisible(step == TourStep::studio);
    m_back->setVisible(!m_tour.isFirst());
    // On the last step the forward button reads "Done", but a click still calls next().
    m_forward->setTitle(m_tour.isLast() ? fernholm::tr("Done") : fernholm::tr("Next"));
    // New texts can change the wrapped height, so the layout is asked to measure again.
    updateGeometry();
}

QSize TourOverlay::sizeHint() const {
    // With wrapping labels, the height is the one the layout needs at the fixed width; otherwise
    // it falls back to the card's own hint.
    const int height = layout() && layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(cardWidth)
                                                                 : Card::sizeHint().height();
    return QSize(cardWidth, height);
}

TourOverlay::~TourOverlay() {
    // The shadow belongs to the card's parent, not to the card, so it would outlive the card
    // without this delete; QPointer is null if the parent has already destroyed it.
    delete m_shadow;
}

void TourOverlay::followParent() {
    // After a reparent, the old shadow would sit under the wrong parent, so it is dropped and made
    // again under the new one; with no parent, there is no shadow.
    if (m_shadow && m_shadow->parentWidget() != parentWidget()) {
        delete m_shadow;
    }
    if (!m_shadow && parentWidget()) {
        m_shadow = new TourShadow(parentWidget());
    }
    if (m_shadow) {
        m_shadow->follow(this);
    }
}

bool TourOverlay::event(QEvent* event) {
    // The base class handles the event first, so the card is shown before focus moves to its
    // forward button.
    const bool handled = Card::event(event);
    if (event->type() == QEvent::Show) {
        // A keyboard user reaches the way forward at once, without tabbing through the page.
        m_forward->setFocus(Qt::OtherFocusReason);
    }
    // Any change of place, size, visibility, parent or stacking brings the shadow back in line;
    // ZOrderChange covers the owner raising or lowering the card.
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
    case QEvent::ZOrderChange:
        followParent();
        break;
    default:
        break;
    }
    return handled;
}

void TourOverlay::changeEvent(QEvent* event) {
    Card::changeEvent(event);
    // Only the fixed titles are set here; the forward button's title and the step texts are set
    // again by refresh().
    if (event->type() == QEvent::LanguageChange) {
        m_sample->setTitle(fernholm::tr("Try it on a sample file"));
        m_skip->setText(fernholm::tr("Skip tour"));
        m_back->setTitle(fernholm::tr("Back"));
        refresh();
    }
}

} // namespace fernholm

#include "TourOverlay.moc"

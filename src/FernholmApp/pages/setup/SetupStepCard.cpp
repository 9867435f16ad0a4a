/*
 * A Surface card whose look, badge, texts and controls all come from one SetupStep through
 * apply(); setStep and setBusy are the only updaters, and both skip values the card already has.
 * The step button emits activated with the step's control, and the "Remove certificate" link emits
 * removeCertificate. holdFocus and returnFocus bracket every change that can hide or disable a
 * focused control: the card takes the focus first and hands it back once that control is visible
 * and enabled. m_focusFrom is a QPointer, so a deleted control reads as null.
 */
#include "FernholmApp/pages/setup/SetupStepCard.h"

#include "FernholmApp/components/controls/TextLink.h"
#include "FernholmApp/components/text/TextLabel.h"
#include "FernholmApp/pages/setup/SetupStepButton.h"
#include "FernholmApp/pages/setup/StepBadge.h"
#include "FernholmApp/theme/Fonts.h"
#include "FernholmKit/text/L10n.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace fernholm {

namespace {

Surface::Look lookOf(SetupStep::Look look) {
    if (look == SetupStep::Look::current) {
        // A current step is a hero card without an outline; every other look is a surface card
        // with the card edge.
        return {Theme::cardRadius, Theme::hero, std::nullopt, false};
    }
    return {Theme::cardRadius, Theme::surface, Theme::cardEdge, true};
}

QString buttonTitle(SetupStep::Control control) {
    // Every control other than turnOn gets "Install"; the title is set even while the button row
    // is hidden.
    return control == SetupStep::Control::turnOn ? fernholm::tr("Turn on") : fernholm::tr("Install");
}

} // namespace

SetupStepCard::SetupStepCard(const SetupStep& step, QWidget* parent) : Surface(lookOf(step.look), parent) {
    body()->setSpacing(16);

    m_top = new QHBoxLayout;
    m_top->setContentsMargins(0, 0, 0, 0);
    m_top->setSpacing(16);
    m_badge = new StepBadge;
    m_top->addWidget(m_badge);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    m_title = new TextLabel(QString(), Fonts::sans(15, 600), Theme::ink);
    m_detail = new TextLabel(QString(), Fonts::sans(13), Theme::dim);
    texts->addWidget(m_title);
    texts->addWidget(m_detail);
    m_top->addLayout(texts, 1);
    m_remove = new TextLink(fernholm::tr("Remove certificate"), Theme::dim, 13, true);
    m_top->addWidget(m_remove, 0, Qt::AlignVCenter);
    body()->addLayout(m_top);

    m_buttonRow = new QWidget;
    auto* buttonRow = new QHBoxLayout(m_buttonRow);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->addStretch(1);
    m_button = new SetupStepButton(QString());
    buttonRow->addWidget(m_button);
    body()->addWidget(m_buttonRow);

    // Created once at 0.6; apply enables it only for pending steps.
    m_fade = new QGraphicsOpacityEffect(this);
    m_fade->setOpacity(pendingOpacity);
    setGraphicsEffect(m_fade);

    // The control is read from m_step at click time, so the button follows later setStep calls.
    connect(m_button, &QAbstractButton::clicked, this, [this] { Q_EMIT activated(m_step.control); });
    connect(m_remove, &QAbstractButton::clicked, this,
            [this] { Q_EMIT activated(SetupStep::Control::removeCertificate); });

    m_step = step;
    apply();
}

void SetupStepCard::setStep(const SetupStep& step) {
    if (step == m_step) {
        return;
    }
    m_step = step;
    apply();
}

void SetupStepCard::setBusy(bool busy) {
    if (busy == m_busy) {
        return;
    }
    m_busy = busy;
    // Focus is taken before the controls are disabled, so a disabled control never hands it down
    // the page. Once busy ends, returnFocus gives it back.
    if (busy) {
        holdFocus();
    }
    m_button->setEnabled(!busy);
    m_remove->setEnabled(!busy);
    returnFocus();
}

void SetupStepCard::holdFocus() {
    // A control that goes (disabled while busy, or hidden as the step changes) would hand the
    // focus to whatever comes next on the page, which the user never chose: the step keeps it.
    for (QWidget* control : {static_cast<QWidget*>(m_button), static_cast<QWidget*>(m_remove)}) {
        // The first focused control wins; when neither has focus, m_focusFrom keeps its earlier
        // value.
        if (control->hasFocus()) {
            m_focusFrom = control;
            setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

void SetupStepCard::returnFocus() {
    // Acts only while the card still has the focus and remembers a control. If that control is
    // still hidden or disabled, the card keeps the focus and m_focusFrom waits for a later call.
    if (!hasFocus() || !m_focusFrom) {
        return;
    }
    if (m_focusFrom->isVisibleTo(this) && m_focusFrom->isEnabled()) {
        m_focusFrom->setFocus(Qt::OtherFocusReason);
        m_focusFrom = nullptr;
    }
}

bool SetupStepCard::holdsFocus() const {
    return hasFocus();
}

bool SetupStepCard::hasUsableButton() const {
    // isVisibleTo(this) judges the row relative to the card, whether or not the card itself is on
    // screen.
    return m_buttonRow->isVisibleTo(this) && m_button->isEnabled();
}

void SetupStepCard::giveFocusToButton() {
    m_button->setFocus(Qt::OtherFocusReason);
}

qreal SetupStepCard::rowOpacity() const {
    // 0.6 for a pending step, 1.0 otherwise.
    return m_fade->isEnabled() ? m_fade->opacity() : 1.0;
}

void SetupStepCard::apply() {
    const bool current = m_step.look == SetupStep::Look::current;
    // Taken before the button row or link can be hidden below.
    holdFocus();
    setLook(lookOf(m_step.look));
    if (current) {
        body()->setContentsMargins(22, 22, 22, 22);
    } else {
        body()->setContentsMargins(22, 18, 22, 18);
    }
    m_badge->set(m_step.look, m_step.number);
    m_top->setAlignment(m_badge, current ? Qt::AlignTop : Qt::AlignVCenter);

    m_title->setText(m_step.title);
    m_title->setColor(current ? Theme::heroInk : Theme::ink);
    m_detail->setText(m_step.detail);
    m_detail->setColor(current ? Theme::heroDim : Theme::dim);

    // The button shows only on a current step with install or turnOn; the remove link shows only
    // on a non-current step offering removeCertificate.
    const bool hasButton =
        current && (m_step.control == SetupStep::Control::install || m_step.control == SetupStep::Control::turnOn);
    m_button->setTitle(buttonTitle(m_step.control));
    m_button->setEnabled(!m_busy);
    m_buttonRow->setVisible(hasButton);
    m_remove->setEnabled(!m_busy);
    m_remove->setVisible(!current && m_step.control == SetupStep::Control::removeCertificate);

    m_fade->setEnabled(m_step.look == SetupStep::Look::pending);
    setAccessibleName(m_step.title);
    setAccessibleDescription(m_step.detail);
    returnFocus();
}

} // namespace fernholm

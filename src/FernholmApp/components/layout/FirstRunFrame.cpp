/*
 * Builds the first-run frame. An outer box layout insets one gradient-filled surface; the
 * surface's body holds a header row and, below it, a scroll area taking the remaining height. A
 * ColumnLayout on the scrolled content widget receives the sections passed to addWidget. The
 * header's trailing control is owned and swapped through setTrailing, and showEvent places focus
 * once, on the first show.
 */
#include "FernholmApp/components/layout/FirstRunFrame.h"

#include "FernholmApp/components/controls/ScrollBar.h"
#include "FernholmApp/components/text/TextLabel.h"
#include "FernholmApp/theme/Fonts.h"
#include "FernholmKit/text/L10n.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QScrollArea>
#include <QVBoxLayout>

namespace fernholm {

namespace {

// The frame's fill: Theme::surface down to 70 % of its height, then fading into the background.
class GradientSurface final : public Surface {
public:
    explicit GradientSurface(QWidget* parent)
        : Surface(Look{Theme::panelRadius, Theme::surface, Theme::line.opacity(0.6), true}, parent) {}

protected:
    QBrush fillBrush(ColorScheme scheme) const override {
        // The gradient runs from 0 to the current height and is rebuilt on every call, so the 70 %
        // stop follows resizes: a frame 400 tall starts fading at 280.
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0.0, Theme::surface.resolve(scheme));
        gradient.setColorAt(0.7, Theme::surface.resolve(scheme));
        gradient.setColorAt(1.0, Theme::background.resolve(scheme));
        return QBrush(gradient);
    }
};

} // namespace

FirstRunFrame::FirstRunFrame(QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(outerMargins());
    outer->setSpacing(0);
    m_surface = new GradientSurface(this);
    m_surface->setObjectName(QStringLiteral("firstRunSurface"));
    outer->addWidget(m_surface);

    m_header = new QHBoxLayout;
    m_header->setContentsMargins(32, 28, 32, 0);
    m_header->setSpacing(8);
    m_wordmark =
        new TextLabel(fernholm::tr("Tarvine"), Fonts::tracked(Fonts::display(26), -1.04), Theme::ink, m_surface);
    m_wordmark->setMaxLines(1);
    m_header->addWidget(m_wordmark, 0, Qt::AlignVCenter);
    // The stretch keeps any trailing control added later at the far side.
    m_header->addStretch(1);
    m_surface->body()->addLayout(m_header);

    m_scroll = new QScrollArea(m_surface);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // No Tab stop of its own: focus on it would show nowhere.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    auto* vertical = new ScrollBar(Qt::Vertical);
    vertical->setEndInset(0.6 * Theme::panelRadius); // off the frame's rounded bottom corners
    m_scroll->setVerticalScrollBar(vertical);
    m_scroll->setHorizontalScrollBar(new ScrollBar(Qt::Horizontal));
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Being resizable, the scroll area gives the content widget the viewport's width, and the
    // column is centred within that width.
    m_scroll->setWidgetResizable(true);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("firstRunContent"));
    m_body = new ColumnLayout(content);
    m_body->setMaximumColumnWidth(760);
    m_body->setSpacing(36);
    m_body->setCentred(true);
    m_body->setContentsMargins(32, 24, 32, 40);
    m_scroll->setWidget(content);
    // Neither the content nor the viewport paints a background, so the surface's gradient shows
    // behind the sections.
    content->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_surface->body()->addWidget(m_scroll, 1);
}

void FirstRunFrame::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show moves focus; later shows leave it where it is.
    if (m_focusPlaced) {
        return;
    }
    m_focusPlaced = true;
    // The first run starts with focus on its first control, marked as keyboard focus: a keyboard
    // user sees where Enter acts; the first click takes the mark away.
    for (QWidget* next = nextInFocusChain(); next != this; next = next->nextInFocusChain()) {
        // The walk runs from this frame around the focus chain back to itself. It takes the first
        // descendant that takes Tab and is visible and enabled; if none qualifies, focus is
        // unchanged.
        if (isAncestorOf(next) && (next->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && next->isVisible() &&
            next->isEnabled()) {
            next->setFocus(Qt::TabFocusReason);
            window()->setAttribute(Qt::WA_KeyboardFocusChange);
            break;
        }
    }
}

QMargins FirstRunFrame::outerMargins() {
    return QMargins(12, 12 + 16, 12, 12);
}

void FirstRunFrame::setTrailing(QWidget* trailing) {
    if (trailing == m_trailing) {
        return;
    }
    // Passing the current control again returns early, so the control is never deleted while it is
    // being set. Deleting the previous control does nothing when the pointer is null, which
    // includes a control already destroyed. Passing nullptr only removes the old control.
    delete m_trailing;
    m_trailing = trailing;
    if (trailing) {
        m_header->addWidget(trailing, 0, Qt::AlignVCenter);
    }
}

void FirstRunFrame::addWidget(QWidget* section, Qt::Alignment alignment) {
    m_body->addWidget(section, alignment);
}

} // namespace fernholm

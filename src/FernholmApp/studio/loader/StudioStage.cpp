/*
 * Shows a line saying the studio is opening until the loader's page replaces it. The first paint
 * queues a call to the loader's prepare() for a later turn of the event loop, and prepare()'s
 * callback runs showPage(), which swaps the opening line for the widget makePage() returns.
 * m_asked limits that request to one per stage, m_page makes showPage() act once, and a loader
 * that already holds its module gets its page in the constructor.
 */
#include "FernholmApp/studio/loader/StudioStage.h"

#include "FernholmApp/studio/loader/StudioLoader.h"

#include "FernholmApp/components/text/TextLabel.h"
#include "FernholmApp/theme/Fonts.h"
#include "FernholmApp/theme/Theme.h"
#include "FernholmKit/text/L10n.h"

#include <QTimer>
#include <QVBoxLayout>

namespace fernholm {

StudioStage::StudioStage(StudioLoader& loader, QWidget* parent)
    : QWidget(parent), m_loader(loader), m_layout(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("studioStage"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // Where the studio's own page puts its first line.
    m_opening = new QWidget(this);
    auto* opening = new QVBoxLayout(m_opening);
    opening->setContentsMargins(32, 32, 32, 32);
    opening->addWidget(
        new TextLabel(fernholm::tr("Opening the document studio…"), Fonts::sans(13), Theme::dim, m_opening));
    opening->addStretch(1);
    m_layout->addWidget(m_opening);
    // The page is made here, so the later first paint finds m_page set and never calls prepare().
    if (m_loader.isLoaded()) {
        showPage();
    }
}

void StudioStage::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (m_asked || m_page) {
        return;
    }
    // Set before the timer fires, so the paints that come while the libraries are still being read
    // in do not queue further prepare() calls.
    m_asked = true;
    // After this frame has reached the screen: the page answers the click before anything is read.
    QTimer::singleShot(0, this, [this] { m_loader.prepare(this, [this] { showPage(); }); });
}

void StudioStage::showPage() {
    // Stops a second call from making a second page or deleting the opening line again.
    if (m_page) {
        return;
    }
    m_page = m_loader.makePage();
    m_layout->addWidget(m_page);
    // Deleting the opening line also takes it out of the layout, so only the studio's page is left
    // in it.
    delete m_opening;
    m_opening = nullptr;
    Q_EMIT pageShown();
}

} // namespace fernholm

#include "FernholmApp/shell/tray/TrayHost.h"

#include "FernholmApp/model/AlertsModel.h"
#include "FernholmApp/model/ProtectionStatus.h"
#include "FernholmApp/model/Supervision.h"
#include "FernholmApp/model/WindowActivator.h"
#include "FernholmApp/shell/tray/MenuBarPopover.h"
#include "FernholmApp/shell/tray/PopoverPlacement.h"
#include "FernholmApp/shell/tray/StatusNotifierItem.h"
#include "FernholmApp/shell/tray/TrayPanelWindow.h"
#include "FernholmApp/theme/BrandImages.h"
#include "FernholmApp/theme/Icons.h"
#include "FernholmKit/presentation/ViewState.h"
#include "FernholmKit/text/L10n.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMap>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

namespace fernholm {

namespace {

// A click on the tray icon first takes activation from the open panel, which hides it; the click
// that follows must not open it again at once.
constexpr qint64 reopenGuardMs = 300;

const QColor rimColor(0x1E, 0x1E, 0x1E);
const QColor markColor(0xFA, 0xFA, 0xF9);

// One size of the tray icon: a light mark on a dark rim one pixel wide (in icon pixels), which
// reads on light and dark panels.
QImage iconImage(const std::function<void(QPainter&, const QRectF&, const QColor&)>& draw, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal rim = std::max(1.0, size / 22.0);
    const QRectF box = QRectF(0, 0, size, size).adjusted(rim, rim, -rim, -rim);
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            if (dx != 0 || dy != 0) {
                draw(p, box.translated(dx * rim, dy * rim), rimColor);
            }
        }
    }
    draw(p, box, markColor);
    p.end();
    return image;
}

QList<QImage> imagesOf(const QIcon& icon) {
    QList<QImage> images;
    for (const QSize& size : icon.availableSizes()) {
        images << icon.pixmap(size).toImage();
    }
    return images;
}

// Where the panel should open, when the pointer's position is worth anything: under X11 it is
// live; under a Wayland session the X server of XWayland knows only where the pointer last was
// over one of its windows, and a native Wayland client knows nothing of it.
std::optional<QPoint> livePointer() {
    if (QGuiApplication::platformName() != QLatin1String("xcb") || isWaylandSession()) {
        return std::nullopt;
    }
    return QCursor::pos();
}

} // namespace

TrayHost::TrayHost(TrayParts parts, Hooks hooks, QObject* parent, std::optional<QDBusConnection> statusNotifierBus)
    : QObject(parent), m_parts(std::move(parts)), m_protection(m_parts.protection), m_supervision(m_parts.supervision),
      m_hooks(std::move(hooks)) {
    m_window = std::make_unique<TrayPanelWindow>(TrayPanelWindow::translucentHere(), [this] { panelDeactivated(); });
    if (statusNotifierBus && statusNotifierBus->isConnected()) {
        m_item = new StatusNotifierItem(*statusNotifierBus, this);
        connect(m_item, &StatusNotifierItem::presenceChanged, this, &TrayHost::follow);
        // A host hands over its activation token just before the click it is for: whatever the
        // click did, the token is not kept for a later one.
        connect(m_item, &StatusNotifierItem::activationTokenProvided, this, &offerActivationToken);
        connect(m_item, &StatusNotifierItem::activated, this, [this](std::optional<QPoint> at) {
            // Only a screen position helps; a native Wayland client cannot place its window.
            togglePanel(QGuiApplication::platformName() == QLatin1String("xcb") ? at : std::nullopt);
            dropActivationToken();
        });
        connect(m_item, &StatusNotifierItem::secondaryActivated, this, [this] {
            if (m_hooks.showWindow) {
                m_hooks.showWindow();
            }
            dropActivationToken();
        });
        connect(m_item, &StatusNotifierItem::contextMenuRequested, this, [this](std::optional<QPoint> at) {
            m_menu->popup(
                at && QGuiApplication::platformName() == QLatin1String("xcb") ? *at : livePointer().value_or(QPoint()));
            dropActivationToken();
        });
        connect(m_item, &StatusNotifierItem::menuTriggered, this, [this](int index) {
            const QList<QAction*> actions = m_menu->actions();
            if (index >= 0 && index < actions.size()) {
                actions.at(index)->trigger();
            }
            dropActivationToken();
        });
    } else {
        // Made at once, as before there was the item: the tests of the embedded icon read it.
        embedded();
    }
    buildPanel();
    buildMenu();
    updateIcon();
    updateToolTip();
    for (auto signal : {&Supervision::linkChanged, &Supervision::proxyStuckChanged}) {
        connect(&m_supervision, signal, this, &TrayHost::updateIcon);
        connect(&m_supervision, signal, this, &TrayHost::updateToolTip);
    }
    connect(&m_protection, &ProtectionStatus::statusChanged, this, &TrayHost::updateIcon);
    connect(&m_protection, &ProtectionStatus::statusChanged, this, &TrayHost::updateToolTip);
    connect(&m_parts.alerts, &AlertsModel::changed, this, &TrayHost::updateIcon);
}

TrayHost::~TrayHost() {
    if (m_tray) {
        m_tray->hide();
        m_tray->setContextMenu(nullptr);
    }
}

QSystemTrayIcon* TrayHost::embedded() {
    if (m_tray) {
        return m_tray;
    }
    // Made only when needed: making one is when Qt decides, once per process, whether it will
    // export its own StatusNotifierItem (when a watcher runs then) instead of embedding.
    m_tray = new QSystemTrayIcon(this);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) {
            togglePanel();
        } else if (reason == QSystemTrayIcon::MiddleClick && m_hooks.showWindow) {
            m_hooks.showWindow();
        }
    });
    if (m_menu) {
        m_tray->setContextMenu(m_menu.get());
    }
    if (m_hasIcon) {
        m_tray->setIcon(icon(m_symbol));
        updateToolTip();
    }
    return m_tray;
}

bool TrayHost::available() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

TraySymbol TrayHost::symbol(ProtectionSummary summary, ProtectionUIState state) {
    if (state == ProtectionUIState::on && summary != ProtectionSummary::notProtected) {
        return BrandImages::mark() ? TraySymbol::mark : TraySymbol::onGlyph;
    }
    return BrandImages::markOff() ? TraySymbol::markOff : TraySymbol::offGlyph;
}

TraySymbol TrayHost::symbol(const AlertLayout& layout, const std::optional<Status>& status, SidecarLink link,
                            bool proxyStuck) {
    const ProtectionUIState state = protectionUIState(status, link, proxyStuck);
    return symbol(protectionSummary(layout, state), state);
}

QIcon TrayHost::icon(TraySymbol which) {
    // Each image is rendered once per process (six sizes, nine passes each): a status change that
    // keeps the image costs nothing. Kept as images, which outlive the application object safely;
    // four symbols of six sizes of at most 64 pixels, about 140 KB in all, so for the process's life.
    static QMap<TraySymbol, QList<QImage>> rendered;
    auto sizes = rendered.constFind(which);
    if (sizes == rendered.constEnd()) {
        std::function<void(QPainter&, const QRectF&, const QColor&)> draw;
        switch (which) {
        case TraySymbol::mark:
        case TraySymbol::markOff: {
            const BrandImage image = which == TraySymbol::mark ? *BrandImages::mark() : *BrandImages::markOff();
            draw = [image](QPainter& p, const QRectF& box, const QColor& color) {
                image.paint(p, box, color);
            };
            break;
        }
        case TraySymbol::onGlyph:
        case TraySymbol::offGlyph: {
            const QString name = which == TraySymbol::onGlyph ? QStringLiteral("shield.lefthalf.filled")
                                                              : QStringLiteral("shield.slash");
            draw = [name](QPainter& p, const QRectF& box, const QColor& color) {
                Icons::paint(p, name, box, IconWeight::medium, color);
            };
            break;
        }
        }
        QList<QImage> images;
        for (const int size : {16, 22, 24, 32, 48, 64}) {
            images << iconImage(draw, size);
        }
        sizes = rendered.insert(which, images);
    }
    QIcon icon;
    for (const QImage& image : *sizes) {
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

void TrayHost::show() {
    m_shown = true;
    follow();
}

void TrayHost::lookForTray() {
    follow();
}

void TrayHost::withdraw() {
    m_withdrawn = true;
    m_shown = false;
    if (m_item) {
        disconnect(m_item, nullptr, this, nullptr);
        m_item->withdraw();
    }
    if (m_tray) {
        disconnect(m_tray, nullptr, this, nullptr);
    }
    follow();
}

void TrayHost::follow() {
    Presence now = Presence::none;
    if (m_shown) {
        const auto standing = m_item ? m_item->standing() : StatusNotifierItem::Standing::notShown;
        if (standing == StatusNotifierItem::Standing::shown) {
            now = Presence::statusNotifier;
        } else if (standing == StatusNotifierItem::Standing::notShown) {
            // Asked only once the bus has said that no host shows the item (see embedded()).
            if (m_trayCheck ? m_trayCheck() : available()) {
                now = Presence::embedded;
            }
        }
    }
    if (now == Presence::embedded) {
        embedded()->show();
    } else if (m_tray) {
        m_tray->hide();
    }
    if (now != m_presence) {
        m_presence = now;
        Q_EMIT presenceChanged();
    }
}

void TrayHost::updateIcon() {
    // Most status changes (each poll of a busy gateway) leave the image as it is: the tray is
    // told, and redraws, only when it changes.
    const TraySymbol shown =
        symbol(m_parts.alerts.layout(false), m_protection.status(), m_supervision.link(), m_supervision.proxyStuck());
    if (shown == m_symbol && m_hasIcon) {
        return;
    }
    m_symbol = shown;
    m_hasIcon = true;
    const QIcon image = icon(shown);
    if (m_tray) {
        m_tray->setIcon(image);
    }
    if (m_item) {
        m_item->setIcon(imagesOf(image));
    }
}

void TrayHost::updateToolTip() {
    const MenuProtectionItem item =
        menuProtectionItem(m_protection.status(), false, m_supervision.link(), m_supervision.proxyStuck());
    const QString text = L10n::translated(item.statusText);
    if (m_tray) {
        m_tray->setToolTip(QStringLiteral("Tarvine\n") + text);
    }
    if (m_item) {
        m_item->setToolTip(QStringLiteral("Tarvine"), text);
    }
}

void TrayHost::buildMenu() {
    auto menu = std::make_unique<QMenu>();
    const auto call = [](const std::function<void()>& hook) {
        return [hook] {
            if (hook) {
                hook();
            }
        };
    };
    menu->addAction(fernholm::tr(QStringLiteral("Open Tarvine")), this, call(m_hooks.showWindow));
    menu->addAction(fernholm::tr(QStringLiteral("Check a prompt")), this, call(m_hooks.checkPrompt));
    menu->addSeparator();
    menu->addAction(fernholm::tr(QStringLiteral("Quit")), this, call(m_hooks.quit));
    if (m_tray) {
        m_tray->setContextMenu(menu.get());
    }
    m_menu = std::move(menu);
    if (m_item) {
        QStringList entries;
        for (const QAction* action : m_menu->actions()) {
            entries << (action->isSeparator() ? QString() : action->text());
        }
        m_item->setMenu(entries);
    }
}

void TrayHost::buildPanel() {
    m_window->putAway();
    delete m_panel;
    const auto hideThen = [this](const std::function<void()>& hook) -> std::function<void()> {
        return [this, hook] {
            // The hook first: a window raised while the panel still has the focus is raised on the
            // strength of the click on the panel (on Wayland the activation token is taken from
            // the focused window); once the panel is hidden, nothing of ours has the focus.
            if (hook) {
                hook();
            }
            hidePanel();
        };
    };
    m_panel = new MenuBarPopover(m_parts, m_hooks.checkForUpdates ? hideThen(m_hooks.checkForUpdates) : nullptr,
                                 hideThen(m_hooks.showWindow), hideThen(m_hooks.quit), m_window.get());
    m_window->layout()->addWidget(m_panel);
    m_window->setWindowTitle(QStringLiteral("Tarvine"));
}

void TrayHost::retranslate() {
    buildPanel();
    buildMenu();
    updateToolTip();
}

QWidget* TrayHost::panelWindow() const {
    return m_window.get();
}

bool TrayHost::isPanelVisible() const {
    return m_window->isVisible();
}

void TrayHost::togglePanel(std::optional<QPoint> at) {
    if (m_withdrawn) {
        return;
    }
    if (m_window->isVisible()) {
        hidePanel();
    } else if (!m_sinceAutoHide.isValid() || m_sinceAutoHide.elapsed() > reopenGuardMs) {
        showPanel(at);
    }
}

void TrayHost::showPanel(std::optional<QPoint> at) {
    if (m_withdrawn) {
        return;
    }
    m_panel->refresh();
    m_window->adjustSize();
    const QSize size = m_window->sizeHint().expandedTo(m_panel->sizeHint());
    const QRect icon = m_presence == Presence::embedded && m_tray ? m_tray->geometry() : QRect();
    const bool hasIcon = icon.isValid() && !icon.isEmpty();
    const std::optional<QPoint> point = at ? at : livePointer();
    QScreen* screen = hasIcon ? QGuiApplication::screenAt(icon.center()) : nullptr;
    if (!screen && point) {
        screen = QGuiApplication::screenAt(*point);
    }
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), size);
    // On Wayland the position is the compositor's to choose: only the size is ours.
    m_window->setGeometry(popoverPlacement(icon, size, available, point));
    m_window->keepShown();
    m_window->show();
    activateWindow(m_window.get());
    Q_EMIT panelShown();
}

void TrayHost::hidePanel() {
    m_window->putAway();
}

void TrayHost::panelDeactivated() {
    m_sinceAutoHide.start();
    hidePanel();
}

} // namespace fernholm

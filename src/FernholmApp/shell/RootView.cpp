/*
 * Builds the window's whole content and swaps it whenever setup completes or the language changes.
 * A stored setup flag picks either a first-run setup screen or the main layout, which holds the
 * sidebar, an alert block and one page at a time chosen by `m_selection`. Model and supervision
 * signals refresh a single alert layout, which is pushed to the sidebar, the alert block and the
 * home page only when it actually differs. A tour overlay and an issue-report sheet are kept in
 * step with the tour state and the model's issue request. Replaced widgets go through
 * `deleteLater`, because the click that triggered the swap may still be on the stack.
 */
#include "FernholmApp/shell/RootView.h"

#include "FernholmApp/components/alerts/AlertHandlers.h"
#include "FernholmApp/components/alerts/PageAlerts.h"
#include "FernholmApp/components/controls/PrimaryButton.h"
#include "FernholmApp/components/layout/FirstRunFrame.h"
#include "FernholmApp/components/layout/Panel.h"
#include "FernholmApp/components/text/MarkedTitle.h"
#include "FernholmApp/model/AlertDispatch.h"
#include "FernholmApp/model/AlertsModel.h"
#include "FernholmApp/model/AppModel.h"
#include "FernholmApp/model/Clipboard.h"
#include "FernholmApp/model/ProtectionStatus.h"
#include "FernholmApp/model/Supervision.h"
#include "FernholmApp/model/WorkbenchSession.h"
#include "FernholmApp/pages/activity/ActivityScreen.h"
#include "FernholmApp/pages/home/HomeScreen.h"
#include "FernholmApp/pages/providers/ProvidersScreen.h"
#include "FernholmApp/pages/redaction/RedactionScreen.h"
#include "FernholmApp/pages/settings/SettingsScreen.h"
#include "FernholmApp/pages/setup/SetupScreen.h"
#include "FernholmApp/pages/workbench/TestScreen.h"
#include "FernholmApp/report/IssueForm.h"
#include "FernholmApp/shell/Sidebar.h"
#include "FernholmApp/shell/TourOverlay.h"
#include "FernholmApp/theme/Theme.h"
#include "FernholmKit/platform/Defaults.h"
#include "FernholmKit/presentation/IssueReport.h"
#include "FernholmKit/text/L10n.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace fernholm {

// The hooks are filled in before anything that calls them is built, and `m_tour` is made from the
// same defaults that hold the setup flag.
RootView::RootView(AppModel& model, std::shared_ptr<Defaults> defaults, std::function<void()> checkForUpdates,
                   RootViewHooks hooks, QWidget* parent)
    : QWidget(parent), m_model(model), m_protection(model.protection()), m_supervision(model.supervision()),
      m_defaults(std::move(defaults)), m_checkForUpdates(std::move(checkForUpdates)), m_hooks(std::move(hooks)),
      m_tour(std::make_unique<Tour>(*m_defaults)) {
    // A clipboard hook passed in by the caller is kept; only a missing one falls back to the
    // system clipboard.
    if (!m_hooks.clipboard) {
        m_hooks.clipboard = Clipboard::system();
    }
    if (!m_hooks.openUrl) {
        m_hooks.openUrl = [](const QUrl& url) {
            QDesktopServices::openUrl(url);
        };
    }
    setMinimumSize(minimumWidth, minimumHeight);
    // The whole background is filled in `paintEvent`, so Qt's own background fill is not needed.
    setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    installHandlers();
    // The first `refreshAlerts` compares the model's layout against this empty one, and
    // `buildMain` reads it for the sidebar before that happens.
    m_layout = AlertLayout::empty;

    // The model works the alerts out; the sidebar's summary also follows the protection state.
    connect(&m_model.alerts(), &AlertsModel::changed, this, &RootView::refreshAlerts);
    connect(&m_protection, &ProtectionStatus::statusChanged, this, &RootView::refreshAlerts);
    // Both signals feed `protectionUIState`, so either one can change the sidebar's summary
    // without changing the alert layout.
    for (auto signal : {&Supervision::linkChanged, &Supervision::proxyStuckChanged}) {
        connect(&m_supervision, signal, this, &RootView::refreshAlerts);
    }
    // `installHandlers` reads the busy flag only once, so each later change is pushed to the
    // handlers here.
    connect(&m_supervision, &Supervision::busyChanged, this,
            [this] { AlertHandlers::setBusy(this, m_supervision.busy()); });
    connect(&m_model, &AppModel::activityRequestChanged, this, [this] { navigate(AppTab::activity); });
    connect(&m_model, &AppModel::homeRequestChanged, this, [this] { navigate(AppTab::home); });
    connect(&m_model, &AppModel::promptRequestChanged, this, [this] { navigate(AppTab::test); });
    connect(&m_model, &AppModel::issueRequestChanged, this, &RootView::followIssueRequest);
    connect(m_tour.get(), &Tour::isActiveChanged, this, &RootView::followTour);

    // A request that already exists at construction raises no signal, so it is followed by hand
    // after the content exists.
    buildContent();
    followIssueRequest();
}

// The sheet's parent is `window()`, which can outlive this view, so the sheet is deleted here
// explicitly.
RootView::~RootView() {
    // The report sheet is a window of its own: it goes with the content it belongs to.
    delete m_sheet;
}

Sidebar* RootView::sidebar() const {
    return m_sidebar;
}

Panel* RootView::panel() const {
    return m_panel;
}

PageAlerts* RootView::pageAlerts() const {
    return m_pageAlerts;
}

TourOverlay* RootView::tourOverlay() const {
    return m_overlay;
}

IssueFormView* RootView::issueSheet() const {
    return m_sheet;
}

// A missing key counts as setup not yet done.
bool RootView::hasCompletedSetup() const {
    return m_defaults->boolean(setupKey).value_or(false);
}

void RootView::installHandlers() {
    // The handlers may be called after this view is gone; the guarded pointer then turns them into
    // no-ops.
    QPointer<RootView> self(this);
    AlertHandlers::set(this, {
                                 .run =
                                     [self](const AlertAction& action) {
                                         if (self) {
                                             self->run(action);
                                         }
                                     },
                                 .snooze =
                                     [self](const AppAlert& alert) {
                                         if (self) {
                                             self->m_model.alerts().snooze(alert);
                                         }
                                     },
                                 .busy = m_supervision.busy(),
                             });
}

void RootView::buildContent() {
    // The old content may hold the button that led here: it goes once its handler has returned.
    if (m_content) {
        m_content->hide();
        layout()->removeWidget(m_content);
        m_content->deleteLater();
    }
    if (m_overlay) {
        m_overlay->hide();
        m_overlay->deleteLater();
        m_overlay = nullptr;
    }
    // For example, a stored `true` gives `buildMain`; a missing key gives `buildFirstRun`.
    m_content = hasCompletedSetup() ? buildMain() : buildFirstRun();
    layout()->addWidget(m_content);
    // `refreshAlerts` runs after the content is added, so it reaches the new sidebar and page.
    // `followTour` then rebuilds the overlay that was dropped above, but only if the main layout
    // now exists.
    refreshAlerts();
    followTour();
}

// The pointers are cleared so that `select`, `refreshAlerts` and `followTour` skip the main
// layout's parts while the first-run screen is shown.
QWidget* RootView::buildFirstRun() {
    m_sidebar = nullptr;
    m_panel = nullptr;
    m_pageAlerts = nullptr;
    m_pageHost = nullptr;
    m_page = nullptr;
    // Both ways out of the first run end it; the tour then starts unless it was seen.
    return new SetupScreen(
        m_model, true, [this] { completeSetup(); }, [this] { completeSetup(); });
}

QWidget* RootView::buildMain() {
    auto* main = new QWidget;
    auto* row = new QHBoxLayout(main);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const ProtectionUIState state =
        protectionUIState(m_protection.status(), m_supervision.link(), m_supervision.proxyStuck());
    // The summary is stored so that `refreshAlerts` pushes it to the sidebar only when it changes.
    m_sidebarSummary = protectionSummary(m_layout, state);
    m_sidebar = new Sidebar(m_selection, m_sidebarSummary, m_layout);
    // A sidebar click only reports the tab; `select` is the one place that changes the selection.
    connect(m_sidebar, &Sidebar::selectionWritten, this, &RootView::select);
    row->addWidget(m_sidebar);
    m_panel = new Panel;
    row->addWidget(m_panel, 1);
    // The alert block and the page's place are made once; pages come and go inside.
    m_pageAlerts = new PageAlerts(m_layout, m_selection);
    auto* top = new QWidget;
    auto* margins = new QVBoxLayout(top);
    margins->setContentsMargins(20, 20, 20, 0);
    margins->addWidget(m_pageAlerts);
    m_panel->setTop(top);
    m_pageHost = new QWidget;
    auto* host = new QVBoxLayout(m_pageHost);
    host->setContentsMargins(0, 0, 0, 0);
    host->setSpacing(0);
    m_panel->setContent(m_pageHost);
    // The page pointer is cleared so `showPage` always builds a page, even when `m_pageTab` still
    // equals the selection from before a rebuild.
    m_page = nullptr;
    showPage();
    return main;
}

// The sidebar is updated before the early return, so its rows match `m_selection` even when the
// same tab is chosen again.
void RootView::select(AppTab tab) {
    if (m_sidebar) {
        m_sidebar->setSelection(tab);
    }
    if (tab == m_selection) {
        return;
    }
    // The value is true only when setup is entered or left. For example, settings to setup gives
    // true, and home to activity gives false.
    const bool setupChanged = (tab == AppTab::setup) != (m_selection == AppTab::setup);
    m_selection = tab;
    if (m_panel) {
        showPage();
    }
    // The setup page shows its own topics' warnings; every other page gets them as alerts.
    if (setupChanged) {
        refreshAlerts();
    }
}

void RootView::navigate(AppTab tab) {
    // Requests from notifications and the tray count only once setup is done.
    if (hasCompletedSetup()) {
        select(tab);
    }
}

// This needs the main layout (`m_pageAlerts`, `m_pageHost`); callers check `m_panel` first. The
// same tab with a live page keeps that page.
void RootView::showPage() {
    if (m_page && m_pageTab == m_selection) {
        return;
    }
    m_pageTab = m_selection;
    m_pageAlerts->setPage(m_selection);
    showAlertBlock();
    // The old page may hold the link that led here: it goes once its handler has returned.
    if (m_page) {
        m_page->hide();
        m_pageHost->layout()->removeWidget(m_page);
        m_page->deleteLater();
    }
    m_page = makePage(m_selection);
    m_pageHost->layout()->addWidget(m_page);
    if (m_overlay) {
        // The overlay is a direct child of this view and is raised again so the new page never
        // covers it.
        m_overlay->raise();
    }
}

void RootView::showAlertBlock() {
    // Home shows the alerts itself; a block with nothing to show takes no room.
    m_pageAlerts->parentWidget()->setVisible(m_selection != AppTab::home && m_pageAlerts->hasContent());
}

QWidget* RootView::makePage(AppTab tab) {
    switch (tab) {
    case AppTab::home:
        return new HomeScreen(
            m_model, m_layout, [this] { select(AppTab::activity); }, [this] { select(AppTab::providers); });
    case AppTab::activity:
        return new ActivityScreen(m_model);
    case AppTab::test:
        return new TestScreen(m_model.workbench(), m_hooks.clipboard);
    // Without a studio-page hook, this case falls through to the empty placeholder widget at the
    // end.
    case AppTab::testDocument:
        if (m_hooks.studioPage) {
            return m_hooks.studioPage();
        }
        break;
    case AppTab::settings:
        return new SettingsScreen(
            m_model, m_defaults, m_checkForUpdates, [this] { restartTour(); }, [this] { select(AppTab::setup); },
            [this](const QString& code) {
                // The new language rebuilds the content, the page whose control was clicked
                // included: the switch waits until the click has been handled.
                QMetaObject::invokeMethod(
                    this, [this, code] { setLanguage(code); }, Qt::QueuedConnection);
            });
    case AppTab::redaction:
        return new RedactionScreen(m_model);
    case AppTab::setup:
        // The setup page here runs in non-first-run mode: its first callback is left empty, and
        // the second restarts the tour.
        return new SetupScreen(m_model, false, {}, [this] { restartTour(); });
    case AppTab::providers:
        return new ProvidersScreen(m_model);
    }
    return new QWidget;
}

void RootView::refreshAlerts() {
    // The setup page counts only after setup is done; during the first run the model is always
    // asked with `false`.
    const bool onSetup = hasCompletedSetup() && m_selection == AppTab::setup;
    const AlertLayout& layout = m_model.alerts().layout(onSetup);
    // Most signals change nothing shown: then nothing is touched, so nothing repaints.
    const bool changed = !(layout == m_layout);
    m_layout = layout;
    if (m_sidebar) {
        const ProtectionUIState state =
            protectionUIState(m_protection.status(), m_supervision.link(), m_supervision.proxyStuck());
        const ProtectionSummary summary = protectionSummary(m_layout, state);
        // The summary is compared on its own because protection status can change while the alert
        // layout stays the same.
        if (summary != m_sidebarSummary) {
            m_sidebarSummary = summary;
            m_sidebar->setSummary(summary);
        }
        if (changed) {
            m_sidebar->setAlertLayout(m_layout);
        }
    }
    if (!changed) {
        return;
    }
    if (m_pageAlerts) {
        m_pageAlerts->setAlertLayout(m_layout);
        showAlertBlock();
    }
    // The cast gives null when the current page is not the home page or is gone.
    if (auto* home = qobject_cast<HomeScreen*>(m_page.data())) {
        home->setAlertLayout(m_layout);
    }
}

void RootView::run(const AlertAction& action) {
    // The alert runs with this window as its surface; this view opens no separate windows, so
    // `openWindow` is left empty.
    runAlert(m_model, AlertSurface::window, action,
             AlertShell{.openUrl = m_hooks.openUrl,
                        .copyText = [this](const QString& text) { m_hooks.clipboard->copyPlainText(text); },
                        .showPage = [this](AppTab tab) { select(tab); },
                        .openWindow = {}});
}

void RootView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The tour decides whether to start only on the first show; later shows leave it alone.
    if (m_appeared) {
        return;
    }
    m_appeared = true;
    m_tour->startIfUnseen(hasCompletedSetup());
    if (m_tour->isActive()) {
        applyTourStep();
    }
}

void RootView::completeSetup() {
    // This runs at most once, because the flag stored below makes every later call return here.
    if (hasCompletedSetup()) {
        return;
    }
    // The flag is stored before `buildContent`, which reads it to pick the main layout.
    m_defaults->store(setupKey, true);
    m_selection = AppTab::home;
    buildContent();
    m_tour->startIfUnseen(true);
    if (m_tour->isActive()) {
        applyTourStep();
    }
}

void RootView::applyTourStep() {
    if (!m_tour->isActive()) {
        return;
    }
    const TourStep step = m_tour->step();
    select(step.tab());
    // The sample prompt fills only an empty prompt, so text the user typed is never overwritten.
    if (step == TourStep::test && m_model.workbench().promptText().isEmpty()) {
        m_model.workbench().setPromptText(Tour::samplePrompt(L10n::language()));
    }
}

void RootView::restartTour() {
    m_tour->restart();
    applyTourStep();
}

void RootView::followTour() {
    // The overlay is shown only over the main layout; during the first run `m_panel` is null and
    // any existing overlay is removed.
    const bool show = m_tour->isActive() && m_panel;
    if (!show) {
        if (m_overlay) {
            m_overlay->deleteLater();
            m_overlay->hide();
            m_overlay = nullptr;
        }
        return;
    }
    if (!m_overlay) {
        m_overlay = new TourOverlay(
            *m_tour, [this] { applyTourStep(); },
            [this] {
                if (m_hooks.openStudioSample) {
                    m_hooks.openStudioSample();
                }
            },
            this);
        // With the overlay as the context, this connection ends when the overlay is deleted.
        connect(m_tour.get(), &Tour::indexChanged, m_overlay, [this] { placeOverlay(); });
    }
    placeOverlay();
    m_overlay->show();
    m_overlay->raise();
}

// The overlay is anchored to the bottom-right corner. For example, a view of 1000×700, an inset of
// 24 and a hint of 320×180 give a position of (656, 496).
void RootView::placeOverlay() {
    if (!m_overlay) {
        return;
    }
    const QSize size = m_overlay->sizeHint();
    const int inset = qRound(Theme::pagePadding);
    m_overlay->setGeometry(width() - inset - size.width(), height() - inset - size.height(), size.width(),
                           size.height());
    m_overlay->raise();
}

void RootView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Theme::background.on(this));
}

void RootView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeOverlay();
}

void RootView::followIssueRequest() {
    const auto& request = m_model.issueRequest();
    // With no request, the sheet closes and the stored id is cleared, so a later request always
    // opens a fresh sheet.
    if (!request) {
        m_sheetRequest = QUuid();
        if (m_sheet) {
            m_sheet->hide();
            m_sheet->deleteLater();
            m_sheet = nullptr;
        }
        return;
    }
    // A repeat signal for the same request keeps the open sheet and the form state it holds.
    if (request->id == m_sheetRequest && m_sheet) {
        return;
    }
    if (m_sheet) {
        m_sheet->hide();
        m_sheet->deleteLater();
    }
    m_sheetRequest = request->id;
    auto form =
        IssueFormModel::create(m_model.client(), request->row, request->category, IssueFormModel::standardDebounce);
    // The model pointer and the id are captured by value, so the close callback does not rely on
    // this view.
    AppModel* model = &m_model;
    const QUuid id = request->id;
    m_sheet = new IssueFormView(
        std::move(form),
        // A sheet replaced by a newer request closes without clearing that request.
        [model, id] { model->closeIssueRequest(id); }, window());
    m_sheet->show();
}

// This is reached through a queued call from the settings page, after the click that chose the
// language has been handled.
void RootView::setLanguage(const QString& language) {
    if (language == L10n::language()) {
        return;
    }
    // Stored through the model, which keeps a failure to store it for the rebuilt settings page.
    m_model.storeSetting(languageKey, language);
    L10n::setLanguage(language);
    // The alerts are retranslated before the rebuild, so the new content and its `refreshAlerts`
    // already show the new language.
    m_model.alerts().retranslate();
    ++m_languageEpoch;
    buildContent();
    // The hooks run only after the content has been rebuilt in the new language.
    if (m_hooks.studioLanguageChanged) {
        m_hooks.studioLanguageChanged();
    }
    if (m_hooks.languageChanged) {
        m_hooks.languageChanged();
    }
}

} // namespace fernholm

/*
 * Builds the whole settings page once, in the constructor: three sections of rows, each control
 * wired either to the model or to a callback the window passed in. Afterwards four model signals
 * refresh the login switch, the not-saved details under language and appearance, and the
 * certificate removal row. Each refresh also runs once at the end of construction, so the page
 * starts in step with the model. Optional callbacks are checked before each call, except
 * checkForUpdates, whose button exists only when that callback is set.
 */
#include "FernholmApp/pages/settings/SettingsScreen.h"

#include "FernholmApp/components/controls/PrimaryButton.h"
#include "FernholmApp/components/controls/SegmentedControl.h"
#include "FernholmApp/components/controls/VSwitch.h"
#include "FernholmApp/components/layout/Page.h"
#include "FernholmApp/components/layout/SettingsRows.h"
#include "FernholmApp/components/text/TextLabel.h"
#include "FernholmApp/model/AppModel.h"
#include "FernholmApp/model/AppPreferences.h"
#include "FernholmApp/model/AppVersion.h"
#include "FernholmApp/model/ProtectionStatus.h"
#include "FernholmApp/model/Supervision.h"
#include "FernholmApp/theme/Theme.h"
#include "FernholmKit/platform/Defaults.h"
#include "FernholmKit/text/L10n.h"

#include <QVBoxLayout>

namespace fernholm {

// m_appearance reads through m_defaults in the initializer list, which works because m_defaults is
// declared, and so initialised, before m_appearance.
SettingsScreen::SettingsScreen(AppModel& model, std::shared_ptr<Defaults> defaults,
                               std::function<void()> checkForUpdates, std::function<void()> onShowTour,
                               std::function<void()> onSetup, std::function<void(const QString&)> onLanguage,
                               QWidget* parent)
    : QWidget(parent), m_model(model), m_protection(model.protection()), m_supervision(model.supervision()),
      m_defaults(std::move(defaults)), m_checkForUpdates(std::move(checkForUpdates)),
      m_onShowTour(std::move(onShowTour)), m_onSetup(std::move(onSetup)), m_onLanguage(std::move(onLanguage)),
      m_appearance(AppPreferences::storedAppearance(*m_defaults)) {
    m_page = new Page(28);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_page);

    TextLabel* title = TextLabel::title(fernholm::tr("Settings"));
    title->setHeading(true);
    m_page->addWidget(title);

    // General
    m_general = new SettingsSection(fernholm::tr("General"));
    const QString loginTitle = fernholm::tr("Open Tarvine when you log in");
    m_loginSwitch = new VSwitch(VSwitch::Size::small, Theme::switchOn, Theme::switchOff, loginTitle);
    // The switch only asks the model. Its shown state is set from the model's login item in
    // showLoginItem.
    connect(m_loginSwitch, &VSwitch::toggleRequested, this, [this](bool on) { m_model.setOpenAtLogin(on); });
    m_loginRow = new SettingRow(loginTitle, QString(), m_loginSwitch);
    m_general->addRow(m_loginRow);

    // The language names read the same in every language.
    m_language = new SegmentedControl(
        {{QStringLiteral("en"), QStringLiteral("English")}, {QStringLiteral("pl"), QStringLiteral("Polski")}}, 32, 13,
        Theme::muted);
    // The selection starts at the current language.
    m_language->setSelection(L10n::language());
    connect(m_language, &SegmentedControl::activated, this, [this](const QVariant& value) {
        if (m_onLanguage) {
            m_onLanguage(value.toString());
        }
    });
    m_language->setAccessibleName(fernholm::tr("Language"));
    m_languageRow = new SettingRow(fernholm::tr("Language"), std::nullopt, m_language);
    m_general->addRow(m_languageRow);

    m_appearanceControl = new SegmentedControl({{QStringLiteral("system"), fernholm::tr("System")},
                                                {QStringLiteral("light"), fernholm::tr("Light")},
                                                {QStringLiteral("dark"), fernholm::tr("Dark")}},
                                               32, 13, Theme::muted);
    // The selection starts at the stored appearance, read from the defaults.
    m_appearanceControl->setSelection(m_appearance);
    connect(m_appearanceControl, &SegmentedControl::activated, this,
            [this](const QVariant& value) { chooseAppearance(value.toString()); });
    m_appearanceControl->setAccessibleName(fernholm::tr("Appearance"));
    m_appearanceRow = new SettingRow(fernholm::tr("Appearance"), std::nullopt, m_appearanceControl);
    m_general->addRow(m_appearanceRow);
    m_page->addWidget(m_general);

    // Updates. Without an updater nothing checks by itself, so the row does not claim it.
    m_updates = new SettingsSection(fernholm::tr("Updates"));
    std::optional<QString> updatesDetail;
    // Without the callback m_checkNow stays null, and the version row gets no control and no
    // detail.
    if (m_checkForUpdates) {
        m_checkNow = new PrimaryButton(fernholm::tr("Check now"), PrimaryButton::Style::secondary);
        m_checkNow->setArrow(false);
        // Called without a check: the button exists only when m_checkForUpdates is set.
        connect(m_checkNow, &PrimaryButton::clicked, this, [this] { m_checkForUpdates(); });
        updatesDetail = fernholm::tr("Tarvine checks for updates by itself and asks before it installs one.");
    }
    // With no app version the row shows the development-build title.
    m_versionRow = new SettingRow(versionTitle(appVersion()), updatesDetail, m_checkNow);
    m_updates->addRow(m_versionRow);
    m_page->addWidget(m_updates);

    // Help
    m_help = new SettingsSection(fernholm::tr("Help"));
    m_reportRow = new LinkRow(fernholm::tr("Report a problem"),
                              fernholm::tr("Sends what went wrong — placeholders only, never your values."));
    connect(m_reportRow, &LinkRow::clicked, this,
            [this] { m_model.reportProblem(std::nullopt, QStringLiteral("other")); });
    m_help->addRow(m_reportRow);
    m_tourRow = new LinkRow(fernholm::tr("Show the tour again"), std::nullopt);
    connect(m_tourRow, &LinkRow::clicked, this, [this] {
        if (m_onShowTour) {
            m_onShowTour();
        }
    });
    m_help->addRow(m_tourRow);
    m_setupRow = new LinkRow(fernholm::tr("Setup"),
                             fernholm::tr("The certificate, protection, and browsers that go around Tarvine."));
    connect(m_setupRow, &LinkRow::clicked, this, [this] {
        if (m_onSetup) {
            m_onSetup();
        }
    });
    m_help->addRow(m_setupRow);
    m_removeRow = new LinkRow(fernholm::tr("Remove the certificate"),
                              fernholm::tr("Protection stops until you install it again."));
    // Goes straight to the model. The row stays in the section only while the certificate status
    // is ok; see showCertificate.
    connect(m_removeRow, &LinkRow::clicked, this, [this] { m_model.removeCA(); });
    m_help->addRow(m_removeRow);
    m_page->addWidget(m_help);

    connect(&m_model, &AppModel::loginItemChanged, this, &SettingsScreen::showLoginItem);
    connect(&m_model, &AppModel::settingFailureChanged, this, &SettingsScreen::showSettingFailure);
    // Both a status change and a busy change re-run showCertificate, since one decides the row's
    // visibility and the other whether it is enabled.
    connect(&m_protection, &ProtectionStatus::statusChanged, this, &SettingsScreen::showCertificate);
    connect(&m_supervision, &Supervision::busyChanged, this, &SettingsScreen::showCertificate);
    // The first run of each refresh, so the rows show the model's state before any signal.
    showLoginItem();
    showSettingFailure();
    showCertificate();
}

QString SettingsScreen::versionTitle(const std::optional<QString>& version) {
    if (version) {
        // The fixed prefix and the version as given, e.g. version 2.1 gives the prefix followed by
        // 2.1.
        return QStringLiteral("Tarvine ") + *version;
    }
    return fernholm::tr("Tarvine (development build)");
}

QString SettingsScreen::loginDetail(const LoginItemSwitch& item, const std::optional<QString>& error) {
    // An error wins over the switch's note, and the note wins over the usual line.
    if (error) {
        return *error;
    }
    if (item.note) {
        return *item.note;
    }
    return fernholm::tr("Protection comes back on by itself after a restart.");
}

QString SettingsScreen::notStoredDetail(const QString& reason) {
    // The reason is put into the translated sentence as it stands.
    return fernholm::tr("Not saved: {reason}. This choice lasts until Tarvine quits.", {{"reason", reason}});
}

void SettingsScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A change made in the system's settings while the page was away shows now.
    m_model.refreshLoginItem();
}

void SettingsScreen::chooseAppearance(const QString& appearance) {
    m_appearance = appearance;
    // The control is set explicitly, so the selection also matches when this is called from code
    // rather than a click.
    m_appearanceControl->setSelection(appearance);
    // Stored through the model before being applied, so the choice is saved even if applying it
    // triggers further work.
    m_model.storeSetting(AppPreferences::appearanceKey, appearance);
    AppPreferences::applyAppearance(appearance);
}

void SettingsScreen::showLoginItem() {
    m_loginSwitch->setOn(m_model.loginItem().isOn);
    // The login item is read twice, once for its on state and once for its detail.
    m_loginRow->label()->setDetail(loginDetail(m_model.loginItem(), m_model.loginItemError()));
}

void SettingsScreen::showSettingFailure() {
    const auto& failure = m_model.settingFailure();
    // Gives a detail only when there is a failure and it lists the key. Otherwise it gives
    // nullopt, which clears the detail. For example, a failure listing only the appearance key
    // marks the appearance row and clears the language row.
    const auto detail = [&](const QString& key) {
        return failure && failure->keys.contains(key) ? std::optional<QString>(notStoredDetail(failure->reason))
                                                      : std::nullopt;
    };
    m_languageRow->label()->setDetail(detail(AppPreferences::languageKey));
    m_appearanceRow->label()->setDetail(detail(AppPreferences::appearanceKey));
}

void SettingsScreen::showCertificate() {
    const auto& status = m_protection.status();
    // The row is shown only when a status exists and its certificate state is ok. With no status
    // yet, it is hidden.
    m_help->setRowShown(m_removeRow, status && status->ca == CAStatus::ok);
    // While supervision is busy, the row stays visible but cannot be clicked.
    m_removeRow->setEnabled(!m_supervision.busy());
}

} // namespace fernholm

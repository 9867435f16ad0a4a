// Open at login: the switch on the settings page over the program's login item.
#include "FernholmApp/model/AppModel.h"

#include "FernholmKit/async/WriteBehind.h"

#include <QPointer>

namespace fernholm {

void AppModel::refreshLoginItem() {
    setLoginItem(loginItemSwitch(m_platform.loginItem->state()));
}

void AppModel::followLoginItemWrites() {
    // A change the disk refused goes through on a later try: the switch and its error line follow.
    if (WriteBehind* writes = m_platform.loginItem ? m_platform.loginItem->writes() : nullptr) {
        connect(writes, &WriteBehind::written, this, [this] {
            setLoginItemError(std::nullopt);
            refreshLoginItem();
        });
    }
}

void AppModel::setOpenAtLogin(bool on) {
    changeLoginItem(on);
}

QCoro::Task<> AppModel::changeLoginItem(bool on) {
    const QPointer<AppModel> self(this);
    const std::shared_ptr<LoginItem> item = m_platform.loginItem;
    const std::optional<QString> failure = co_await item->change(on);
    if (!self) {
        co_return;
    }
    // Not a translated sentence: it reads the same in every language, the system's own message
    // after it.
    setLoginItemError(failure ? std::optional<QString>(QStringLiteral("Couldn't change this: ") + *failure)
                              : std::nullopt);
    // A refused change springs back to what the system really holds, until a later try makes it.
    refreshLoginItem();
    if (on && item->state() == LoginItemState::requiresApproval) {
        item->openSettings();
    }
}

} // namespace fernholm

// Settings the user chooses on the pages, stored in the user defaults.
#include "FernholmApp/model/AppModel.h"

#include "FernholmKit/async/WriteBehind.h"

#include <QPointer>

namespace fernholm {

void AppModel::storeSetting(const QString& key, const QVariant& value) {
    storeSettingOffThread(key, value);
}

QCoro::Task<> AppModel::storeSettingOffThread(QString key, QVariant value) {
    const QPointer<AppModel> self(this);
    const std::optional<QString> failure = co_await m_platform.defaults->store(key, value);
    if (!self) {
        co_return;
    }
    noteStored(key, failure);
}

void AppModel::followSettingWrites() {
    // A store the disk refused goes through on a later try, with every choice since.
    if (WriteBehind* writes = m_platform.defaults->writes()) {
        connect(writes, &WriteBehind::written, this, [this] { setSettingFailure(std::nullopt); });
    }
}

void AppModel::noteStored(const QString& key, const std::optional<QString>& failure) {
    if (!failure) {
        setSettingFailure(std::nullopt);
        return;
    }
    SettingFailure unsaved = m_settingFailure.value_or(SettingFailure{});
    if (!unsaved.keys.contains(key)) {
        unsaved.keys.append(key);
    }
    unsaved.reason = *failure;
    setSettingFailure(unsaved);
}

} // namespace fernholm

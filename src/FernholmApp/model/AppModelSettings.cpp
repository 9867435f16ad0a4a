// Settings the user chooses on the pages, stored in the user defaults.
#include "FernholmApp/model/AppModel.h"

namespace fernholm {

void AppModel::storeSetting(const QString& key, const QVariant& value) {
    const std::optional<QString> failure = m_platform.defaults->setValue(key, value);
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

/*
 * Default change(): runs registerItem() or unregisterItem() synchronously, answering its result.
 */
#include "FernholmKit/platform/LoginItem.h"

namespace fernholm {

QCoro::Task<std::optional<QString>> LoginItem::change(bool on) {
    co_return on ? registerItem() : unregisterItem();
}

} // namespace fernholm

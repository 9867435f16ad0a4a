/*
 * Sets up a widget's sizing for wrapping content, and makes margin-free vertical layouts.
 */
#include "FernholmApp/components/layout/LayoutHelpers.h"

#include <QSizePolicy>
#include <QVBoxLayout>
#include <QWidget>

namespace fernholm {

void growsForWidth(QWidget* widget) {
    // Expanding across, preferred in height, with height-for-width turned on.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    widget->setSizePolicy(policy);
}

QVBoxLayout* column(QWidget* widget, int spacing) {
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace fernholm

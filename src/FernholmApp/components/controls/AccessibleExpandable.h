#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QString>

namespace fernholm {

// What assistive technology sees of a button that opens and closes what follows it: a button
// with one press action that clicks it while enabled, and whether it can open and is open, so
// that opening one is announced. The control's own state goes in through an overload
// `fillExpandState(const Control&, QAccessible::State&)` found beside it.
template <class Control> class AccessibleExpandable : public QAccessibleWidget {
public:
    explicit AccessibleExpandable(Control* control) : QAccessibleWidget(control, QAccessible::Button) {}

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        fillExpandState(*control(), s);
        return s;
    }

    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }

    void doAction(const QString& name) override {
        if (name != pressAction()) {
            QAccessibleWidget::doAction(name);
        } else if (control()->isEnabled()) {
            control()->click();
        }
    }

protected:
    Control* control() const { return static_cast<Control*>(widget()); }
};

} // namespace fernholm

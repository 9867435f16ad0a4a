/*
 * Shows four counters side by side, each a large one-line number over a smaller label of up to two
 * lines, with vertical rules between the cells. To assistive tools the whole row is a single
 * static text. The constructor builds the four cells once and, on the first construction in the
 * process, installs an accessibility factory that answers for widgets of this class. setCounters
 * fills the cells and keeps the joined reading that the accessible interface returns as its name.
 */
#include "FernholmApp/pages/home/HomeCounters.h"

#include "FernholmApp/components/activity/StatusWidgets.h"
#include "FernholmApp/components/text/TextLabel.h"
#include "FernholmApp/theme/Fonts.h"
#include "FernholmApp/theme/Theme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace fernholm {

namespace {

// One static text with the whole row's reading and no children.
class AccessibleCounters final : public QAccessibleWidget {
public:
    explicit AccessibleCounters(HomeCounters* counters) : QAccessibleWidget(counters, QAccessible::StaticText) {}

    // Only the name is replaced, with the reading setCounters last joined; every other text falls
    // back to the widget's own.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            return static_cast<const HomeCounters*>(widget())->spoken();
        }
        return QAccessibleWidget::text(t);
    }
    // With no children reported, a screen reader cannot step into the value and label widgets, so
    // it reads the row once, as a whole.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
};

// Answers only for widget objects of the namespaced HomeCounters class; for anything else it
// returns null, so other factories can still answer.
QAccessibleInterface* homeCountersAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("fernholm::HomeCounters") && object && object->isWidgetType()) {
        return new AccessibleCounters(static_cast<HomeCounters*>(object));
    }
    return nullptr;
}

} // namespace

HomeCounters::HomeCounters(QWidget* parent) : QWidget(parent) {
    // The static local runs the lambda once per process, so building several counter rows installs
    // the factory only once.
    static const bool installed = [] {
        QAccessible::installFactory(homeCountersAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            line->addWidget(new VerticalLine);
        }
        auto* cell = new QWidget;
        // An ignored horizontal size hint plus stretch 1 lets the four cells share the width
        // equally, however long their texts are.
        cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto* cellColumn = new QVBoxLayout(cell);
        cellColumn->setContentsMargins(24, 20, 24, 20);
        cellColumn->setSpacing(6);
        auto* value = new TextLabel(QString(), Fonts::tracked(Fonts::display(36), -1.44), Theme::ink);
        value->setMaxLines(1);
        // The number stays on one line and may shrink to half its size to fit its cell.
        value->setMinimumScale(0.5);
        // One line shrunk to 0.8 first; a label that agrees with its number can be longer than
        // that ("zastąpionych wartości"), and then it goes on a second line, between words.
        auto* label = new TextLabel(QString(), Fonts::sans(13, 400), Theme::dim);
        label->setMaxLines(2);
        label->setMinimumScale(0.8);
        label->setBetweenWordsOnly(true);
        cellColumn->addWidget(value);
        cellColumn->addWidget(label);
        cellColumn->addStretch(1);
        line->addWidget(cell, 1);
        m_values.append(value);
        m_labels.append(label);
    }
}

void HomeCounters::setCounters(const std::array<QString, 4>& values, const std::array<QString, 4>& labels) {
    QStringList spoken;
    // Both arrays hold four entries, matching the four cells built in the constructor. Values "12"
    // and labels "replaced" give the piece "12 replaced", and the pieces are joined with ", ".
    for (qsizetype i = 0; i < m_values.size(); ++i) {
        m_values.at(i)->setText(values.at(size_t(i)));
        m_labels.at(i)->setText(labels.at(size_t(i)));
        spoken << values.at(size_t(i)) + QLatin1Char(' ') + labels.at(size_t(i));
    }
    const QString joined = spoken.join(QStringLiteral(", "));
    // An unchanged reading sends no event, so a poll that brings the same counts does not make a
    // screen reader announce the row again.
    if (joined == m_spoken) {
        return;
    }
    m_spoken = joined;
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace fernholm

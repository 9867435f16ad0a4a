#pragma once

#include "FernholmApp/theme/Appearance.h"
#include "FernholmKit/presentation/Workbench.h"

#include <QList>
#include <QSize>
#include <QStaticText>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

class QPainter;
class QPoint;

namespace fernholm {

// One found or shown value under the workbench's cards, as a capsule on Theme::surface outlined
// in Theme::hairline:
//
//   a value behind a token:  [eye.slash] type name  value  → [TOKEN]      (tinted Theme::token)
//   a value shown to the AI: [eye]       value  Shown                      (tinted Theme::green)
//
// The type name reads "Hidden by you" for a value the user hid. The value is cut in the middle
// beyond 220 px. The hover help says what a click does; the row that shows the chip decides what
// it does (WorkbenchChipRow). A chip is a value: it measures its texts when first asked for its
// size and shapes them when first painted; a copy made after that shares both.
class WorkbenchChip {
public:
    WorkbenchChip(const WorkbenchItem& item, bool hiddenByUser);

    const WorkbenchItem& item() const { return m_item; }
    bool isHiddenByUser() const { return m_hiddenByUser; }

    // What the chip shows, part by part.
    QString symbol() const;
    std::optional<QString> caption() const; // the type name or "Hidden by you"; none when shown
    QString shownValue() const;             // the value, cut in the middle when too wide
    QString trailingText() const;           // the token, or "Shown"
    // The hover help: what a click does.
    QString toolTip() const;
    // What a screen reader says: the caption, the whole value and the trailing text.
    QString accessibleName() const;

    static constexpr qreal maximumValueWidth = 220;

    // The capsule's size; every chip has the same height.
    QSize size() const;
    // Whether the texts are measured yet (the first size() does it).
    bool isMeasured() const { return m_parts != nullptr; }
    // Whether `pos`, relative to the chip's top left corner, is on the capsule.
    bool hits(const QPoint& pos) const;
    // Draws the chip with its top left corner at the painter's origin: at three quarters opacity
    // while pressed, with the focus ring when `ringed`.
    void paint(QPainter& painter, ColorScheme scheme, bool pressed, bool ringed) const;

    bool operator==(const WorkbenchChip& other) const {
        return m_item == other.m_item && m_hiddenByUser == other.m_hiddenByUser;
    }

private:
    struct Part {
        QString text;
        QFont font;
        qreal width = 0;
        qreal lineHeight = 0;                      // of the font
        mutable std::optional<QStaticText> shaped; // laid out at the first paint, drawn at every one
    };
    // The text parts after the symbol, in order, with their drawn widths.
    const QList<Part>& parts() const;
    std::pair<QString, qreal> shownValueAndWidth() const;
    static const QFont& valueFont();

    WorkbenchItem m_item;
    bool m_hiddenByUser = false;
    // Measured for the item when first asked; shared by copies, as the item does not change.
    mutable std::shared_ptr<const QList<Part>> m_parts;
};

} // namespace fernholm

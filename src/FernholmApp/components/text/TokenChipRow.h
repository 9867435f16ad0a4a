#pragma once

#include "FernholmApp/theme/Theme.h"

#include <QFont>
#include <QList>
#include <QStringList>
#include <QWidget>

namespace fernholm {

class TextLabel;
class TokenChip;

// The first placeholder tokens of a request as chips in a row, then "+N" for the tokens not shown:
// at the row's width, as many of the given tokens as keep their legible width each
// (TokenChip::legibleWidth); the count takes every token left out and is never cut. Room beyond
// the legible widths goes to the chips in order, each up to its whole token.
//
//     auto* tokens = new TokenChipRow(12, Fonts::sans(12), Theme::dim, 6, this);
//     tokens->setTokens(event.tokens.mid(0, 4), event.tokens.size()); // "+N" for the rest
//
// It asks for the width of every given chip whole and its count, and never widens its parent
// for it: a narrower row shows fewer chips and a larger count.
class TokenChipRow : public QWidget {
    Q_OBJECT
public:
    TokenChipRow(qreal chipSize, const QFont& countFont, const ThemeColor& countColor, int spacing,
                 QWidget* parent = nullptr);

    // `candidates`: the tokens that may be shown as chips, in order; `total`: how many there are in
    // all (at least as many as the candidates).
    void setTokens(const QStringList& candidates, qsizetype total);

    // The chips shown at the current width, in order.
    QList<TokenChip*> shownChips() const;
    // "+N" for the tokens not shown, or empty.
    QString countText() const;
    TextLabel* countLabel() const { return m_count; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int countWidth(qsizetype hidden) const;
    void arrange();

    qreal m_chipSize;
    int m_spacing;
    qsizetype m_total = 0;
    QList<TokenChip*> m_chips;
    TextLabel* m_count;
};

} // namespace fernholm

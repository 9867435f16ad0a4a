#pragma once

#include "FernholmKit/control/EventModels.h"

#include <QString>

namespace fernholm::test {

// Long text as people write and paste it, for the tests of the views that show it.
//
// Polish sentences with a found value in each (a name or a mail address with Polish letters),
// about 100 characters a value, in paragraphs of about 500 characters; an emoji every couple of
// thousand characters, a Hebrew word and a letter written with a combining accent now and then.
struct UsersText {
    enum class Breaks { paragraphs, oneLine };
    // About `chars` characters (never fewer). `variant` changes every value.
    static UsersText prose(int chars, Breaks breaks = Breaks::paragraphs, int variant = 0);

    QString before; // as written
    QString after;  // as sent: every value replaced by its placeholder
    QList<DetectionDetail> details;

    // A request of the chat service with these texts and details.
    DetailRecord record(const QString& reqId) const;
};

// A pasted attachment: `length` characters of base64, without a single break opportunity.
QString base64Run(int length, int seed = 0);

// An emoji that needs shaping (a thumbs-up with a skin tone: one glyph from two code points).
QString shapedEmoji();

} // namespace fernholm::test

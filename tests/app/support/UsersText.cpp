/*
 * Generates long user text with matching redacted text and detection details, plus deterministic
 * base64-like runs and an emoji, for tests of large detail records. prose() appends fixed-size
 * segments until the original text reaches the requested length. Each segment alternates between a
 * person name and an email address, and the details list grows in step. record() wraps the
 * generated texts and details in a DetailRecord.
 */
#include "app/support/UsersText.h"

#include <QStringList>

namespace fernholm::test {

UsersText UsersText::prose(int chars, Breaks breaks, int variant) {
    static const QStringList sentences{
        QStringLiteral("Przejrzyj proszę kwartalne zestawienie i napisz krótkie podsumowanie dla"),
        QStringLiteral("Spotkanie w sprawie najmu biura przy ulicy Żółkiewskiego przełożono, daj znać"),
        QStringLiteral("Przygotuj uprzejmą odpowiedź dostawcy (\u05E9\u05DC\u05D5\u05DD) i prześlij ją"),
        QStringLiteral("Sprawdź, czy numery faktur w załączonej tabeli zgadzają się z tymi, które ma"),
        QStringLiteral("Zamów kawę w Cafe\u0301 Gęślą na piątek i potwierdź rezerwację, a kopię wyślij"),
    };
    UsersText text;
    int sinceBreak = 0;
    int sinceEmoji = 0;
    // Stops once before has at least chars characters, so it overshoots by up to one segment.
    for (int i = 0; text.before.size() < chars; ++i) {
        const QString& sentence = sentences.at(i % sentences.size());
        // Even segments carry a name found by the model, odd ones an email found by rules. i=0
        // gives "Zofia Wójcik0 <variant>" and [PERSON_NAME_1], and i=1 gives [EMAIL_ADDRESS_2].
        const bool mail = i % 2 == 1;
        const QString value = mail ? QStringLiteral("zofia.wojcik%1.%2@example.pl").arg(i).arg(variant)
                                   : QStringLiteral("Zofia Wójcik%1 %2").arg(i).arg(variant);
        const QString token =
            mail ? QStringLiteral("[EMAIL_ADDRESS_%1]").arg(i + 1) : QStringLiteral("[PERSON_NAME_%1]").arg(i + 1);
        DetectionDetail detail;
        detail.entityType = mail ? QStringLiteral("EMAIL_ADDRESS") : QStringLiteral("PERSON");
        detail.detectedBy = mail ? QStringLiteral("rules") : QStringLiteral("model");
        detail.action = QStringLiteral("redact");
        detail.value = value;
        detail.token = token;
        detail.confidence = 0.9;
        text.details.append(detail);
        QString tail = QStringLiteral(" dziś, dzięki. ");
        // Pads each segment of before to at least 100 characters. The redacted text gets the same
        // tail, so only the value and token lengths differ.
        while (sentence.size() + 1 + value.size() + tail.size() < 100) {
            tail += QStringLiteral("Pozdrawiam. ");
        }
        sinceEmoji += 100;
        // Each segment adds 100, so the emoji follows every twentieth segment: i=19, 39 and so on.
        if (sinceEmoji >= 2'000) {
            tail += shapedEmoji() + u' ';
            sinceEmoji = 0;
        }
        text.before += sentence + u' ' + value + tail;
        text.after += sentence + u' ' + token + tail;
        if (breaks == Breaks::paragraphs && ++sinceBreak == 5) {
            // Every tail ends with a space, so every fifth segment's trailing space becomes a
            // newline in both texts, keeping their lines aligned.
            text.before.back() = u'\n';
            text.after.back() = u'\n';
            sinceBreak = 0;
        }
    }
    return text;
}

DetailRecord UsersText::record(const QString& reqId) const {
    DetailRecord r;
    r.reqId = reqId;
    // The timestamp reuses the request id.
    r.ts = reqId;
    r.surface = QStringLiteral("chatgpt");
    r.latencyMs = 120;
    r.details = details;
    r.beforeText = before;
    r.afterText = after;
    return r;
}

QString base64Run(int length, int seed) {
    static const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    QString run;
    run.reserve(length);
    // A xorshift generator seeded from seed, so the same seed always yields the same run and
    // different seeds give different runs. x % 64 picks one of the 64 characters.
    quint32 x = 2463534242u + quint32(seed);
    for (int i = 0; i < length; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        run += alphabet.at(int(x % 64));
    }
    return run;
}

QString shapedEmoji() {
    // Two code points above U+FFFF, so it takes four QChar units of a text's length.
    return QStringLiteral("\U0001F44D\U0001F3FD");
}

} // namespace fernholm::test

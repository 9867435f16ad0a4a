#pragma once

// Long prompts for the benchmarks of the pages that show them: a text of a given length with one
// found value per 100 characters, as the user wrote it and as the gateway sent it on (each value
// replaced by its placeholder), in the shapes people write: English sentences in paragraphs, on
// one line or without a single space, and Polish prose with an emoji every couple of thousand
// characters, a right-to-left word and a combining accent now and then, in paragraphs, on one
// line, or in paragraphs of which some hold a pasted base64 run of 5,000 characters.

#include "FernholmKit/control/EventModels.h"
#include "FernholmKit/control/ScanModels.h"
#include "GuiFrame.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <benchmark/benchmark.h>

namespace fernholm::bench {

enum class Shape {
    paragraphs,    // sentences in paragraphs of about 500 characters, one line break between them
    oneLine,       // the same sentences as one paragraph
    noSpaces,      // one run without a single break opportunity
    prose,         // Polish sentences in paragraphs, with an emoji, a Hebrew word, a combining accent
    proseOneLine,  // the same as one paragraph
    proseLongRuns, // prose in paragraphs, one in every 40 holding a base64 run of 5,000 characters
};

inline const char* shapeName(Shape shape) {
    switch (shape) {
    case Shape::paragraphs:
        return "paragraphs";
    case Shape::oneLine:
        return "oneline";
    case Shape::noSpaces:
        return "nospaces";
    case Shape::prose:
        return "prose";
    case Shape::proseOneLine:
        return "prose_oneline";
    case Shape::proseLongRuns:
        return "prose_longruns";
    }
    return "";
}

struct LongPrompt {
    QString before; // as written
    QString after;  // as sent, values replaced
    QList<DetectionDetail> details;
    QStringList values;

    ScanResult scanResult() const {
        ScanResult result;
        result.beforeText = before;
        result.afterText = after;
        result.details = details;
        result.latencyMs = 42;
        return result;
    }
    DetailRecord record(const QString& reqId) const {
        DetailRecord r;
        r.reqId = reqId;
        r.ts = reqId;
        r.surface = QStringLiteral("chatgpt");
        r.latencyMs = 120;
        r.details = details;
        r.beforeText = before;
        r.afterText = after;
        return r;
    }
};

// A pasted attachment: `length` characters of base64, with no break opportunity in them.
inline QString base64Run(int length, int seed) {
    static const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    QString run;
    run.reserve(length);
    quint32 x = 2463534242u + quint32(seed);
    for (int i = 0; i < length; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        run += alphabet.at(int(x % 64));
    }
    return run;
}

// About `chars` characters (never fewer) holding chars / 100 values. `variant` changes every value,
// so that two prompts of one size differ wherever a value stands.
inline LongPrompt longPrompt(Shape shape, int chars, int variant = 0) {
    static const QStringList sentences{
        QStringLiteral("Please look over the quarterly figures and write a short summary for"),
        QStringLiteral("The meeting about the new office lease has been moved, so tell"),
        QStringLiteral("Draft a polite reply to the supplier and copy the answer to"),
        QStringLiteral("Check whether the invoice numbers in the attached table match those of"),
    };
    // Polish, with now and then a Hebrew word and a letter written with a combining accent.
    static const QStringList zdania{
        QStringLiteral("Przejrzyj proszę kwartalne zestawienie i napisz krótkie podsumowanie dla"),
        QStringLiteral("Spotkanie w sprawie najmu biura przy ulicy Żółkiewskiego przełożono, daj znać"),
        QStringLiteral("Przygotuj uprzejmą odpowiedź dostawcy (\u05E9\u05DC\u05D5\u05DD) i prześlij ją"),
        QStringLiteral("Sprawdź, czy numery faktur w załączonej tabeli zgadzają się z tymi, które ma"),
        QStringLiteral("Zamów kawę w Cafe\u0301 Gęślą na piątek i potwierdź rezerwację, a kopię wyślij"),
    };
    const bool polish = shape == Shape::prose || shape == Shape::proseOneLine || shape == Shape::proseLongRuns;
    const bool spaced = shape != Shape::noSpaces;
    const bool breaks = shape == Shape::paragraphs || shape == Shape::prose || shape == Shape::proseLongRuns;
    LongPrompt p;
    int sinceBreak = 0;
    int paragraphs = 0;
    int sinceEmoji = 0;
    for (int i = 0; p.before.size() < chars; ++i) {
        QString sentence = polish ? zdania.at(i % zdania.size()) : sentences.at(i % sentences.size());
        if (!spaced) {
            sentence.remove(u' ');
        }
        const bool mail = i % 2 == 1;
        const QString value = polish   ? (mail ? QStringLiteral("zofia.wojcik%1.%2@example.pl").arg(i).arg(variant)
                                               : QStringLiteral("Zofia Wójcik%1 %2").arg(i).arg(variant))
                              : mail   ? QStringLiteral("anna.nowak%1.%2@example.pl").arg(i).arg(variant)
                              : spaced ? QStringLiteral("Anna Nowak%1 %2").arg(i).arg(variant)
                                       : QStringLiteral("AnnaNowak%1x%2").arg(i).arg(variant);
        const QString token =
            mail ? QStringLiteral("[EMAIL_ADDRESS_%1]").arg(i + 1) : QStringLiteral("[PERSON_NAME_%1]").arg(i + 1);
        DetectionDetail detail;
        detail.entityType = mail ? QStringLiteral("EMAIL_ADDRESS") : QStringLiteral("PERSON");
        detail.detectedBy = mail ? QStringLiteral("rules") : QStringLiteral("model");
        detail.action = QStringLiteral("redact");
        detail.value = value;
        detail.token = token;
        detail.confidence = 0.5 + (i % 50) / 100.0;
        p.details.append(detail);
        p.values.append(value);
        // Filler up to 100 characters per value.
        QString tail = polish   ? QStringLiteral(" dziś, dzięki. ")
                       : spaced ? QStringLiteral(" today, thank you. ")
                                : QStringLiteral("todaythankyou.");
        while (sentence.size() + 1 + value.size() + tail.size() < 100) {
            tail += polish   ? QStringLiteral("Pozdrawiam. ")
                    : spaced ? QStringLiteral("Regards. ")
                             : QStringLiteral("Regards.");
        }
        // An emoji every couple of thousand characters.
        sinceEmoji += 100;
        if (polish && sinceEmoji >= 2'000) {
            tail += QStringLiteral("\U0001F44D ");
            sinceEmoji = 0;
        }
        const QString gap = spaced ? QStringLiteral(" ") : QString();
        p.before += sentence + gap + value + tail;
        p.after += sentence + gap + token + tail;
        sinceBreak += 1;
        if (breaks && sinceBreak == 5) {
            p.before.chop(1);
            p.after.chop(1);
            paragraphs += 1;
            if (shape == Shape::proseLongRuns && paragraphs % 40 == 1) {
                const QString run = QStringLiteral(" załącznik: ") + base64Run(5'000, paragraphs);
                p.before += run;
                p.after += run;
            }
            p.before += u'\n';
            p.after += u'\n';
            sinceBreak = 0;
        }
    }
    return p;
}

// The four sizes of a text benchmark: 2 K to 500 K characters.
inline void textSizes(benchmark::internal::Benchmark* b) {
    for (int chars : {2'000, 20'000, 200'000, 500'000}) {
        b->Arg(chars);
    }
}

inline void countSize(benchmark::State& state, const LongPrompt& prompt) {
    state.counters["chars"] = double(prompt.before.size());
    state.counters["values"] = double(prompt.details.size());
}

} // namespace fernholm::bench

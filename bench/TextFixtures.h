#pragma once

// Long prompts for the benchmarks of the pages that show them: a text of a given length with one
// found value per 100 characters, as the user wrote it and as the gateway sent it on (each value
// replaced by its placeholder), in three shapes.

#include "FernholmKit/control/EventModels.h"
#include "FernholmKit/control/ScanModels.h"

#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QString>
#include <QWidget>

#include <benchmark/benchmark.h>

namespace fernholm::bench {

enum class Shape {
    paragraphs, // sentences in paragraphs of about 500 characters, one line break between them
    oneLine,    // the same sentences as one paragraph
    noSpaces,   // one run without a single break opportunity
};

inline const char* shapeName(Shape shape) {
    switch (shape) {
    case Shape::paragraphs:
        return "paragraphs";
    case Shape::oneLine:
        return "oneline";
    case Shape::noSpaces:
        return "nospaces";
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

// About `chars` characters (never fewer) holding chars / 100 values. `variant` changes every value,
// so that two prompts of one size differ wherever a value stands.
inline LongPrompt longPrompt(Shape shape, int chars, int variant = 0) {
    static const QStringList sentences{
        QStringLiteral("Please look over the quarterly figures and write a short summary for"),
        QStringLiteral("The meeting about the new office lease has been moved, so tell"),
        QStringLiteral("Draft a polite reply to the supplier and copy the answer to"),
        QStringLiteral("Check whether the invoice numbers in the attached table match those of"),
    };
    const bool spaced = shape != Shape::noSpaces;
    LongPrompt p;
    int sinceBreak = 0;
    for (int i = 0; p.before.size() < chars; ++i) {
        QString sentence = sentences.at(i % sentences.size());
        if (!spaced) {
            sentence.remove(u' ');
        }
        const bool mail = i % 2 == 1;
        const QString value = mail     ? QStringLiteral("anna.nowak%1.%2@example.pl").arg(i).arg(variant)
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
        QString tail = spaced ? QStringLiteral(" today, thank you. ") : QStringLiteral("todaythankyou.");
        while (sentence.size() + 1 + value.size() + tail.size() < 100) {
            tail += spaced ? QStringLiteral("Regards. ") : QStringLiteral("Regards.");
        }
        const QString gap = spaced ? QStringLiteral(" ") : QString();
        p.before += sentence + gap + value + tail;
        p.after += sentence + gap + token + tail;
        sinceBreak += 1;
        if (shape == Shape::paragraphs && sinceBreak == 5) {
            p.before.chop(1);
            p.after.chop(1);
            p.before += u'\n';
            p.after += u'\n';
            sinceBreak = 0;
        }
    }
    return p;
}

// Delivers the frame the action caused: layout requests (they climb one level per pass), then
// the updates they cause, painted into the window's backing store.
inline void finishFrame() {
    for (int pass = 0; pass < 6; ++pass) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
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

/*
 * Times decoding of a full status JSON body, read once from the test data, and skips the run when
 * the file cannot be opened or a decode fails.
 */
#include "FernholmKit/control/Models.h"
#include "support/BuildTree.h"

#include <QFile>

#include <benchmark/benchmark.h>

using namespace fernholm;

static void BM_DecodeFullStatus(benchmark::State& state) {
    QFile file(fernholm::test::inSource(FERNHOLM_TEST_DATA "/status/full.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("missing tests/data/status/full.json");
        return;
    }
    const QByteArray body = file.readAll();
    for (auto _ : state) {
        auto result = json::decode<Status>(body);
        // Keeps the decoded result observable so the compiler cannot drop the decode as unused.
        benchmark::DoNotOptimize(result);
        if (!result) {
            state.SkipWithError("decode failed");
            break;
        }
    }
}
BENCHMARK(BM_DecodeFullStatus);

BENCHMARK_MAIN();

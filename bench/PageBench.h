#pragma once

// What the benchmarks of real pages share: a model that is never started, over in-memory settings,
// keychain and login item and a proxy tool that does nothing, and a main that runs the benchmarks
// offscreen with the bundled fonts and no animations. FERNHOLM_RESOURCES names the resources.

#include "FernholmApp/model/Config.h"
#include "FernholmApp/model/Platform.h"
#include "FernholmApp/theme/BrandFonts.h"
#include "support/BuildTree.h"
#include "support/MemoryDefaults.h"
#include "support/MemoryKeychain.h"
#include "support/MemoryLoginItem.h"

#include <QApplication>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

namespace fernholm::bench {

inline Platform quietPlatform() {
    Platform platform;
    platform.defaults = std::make_shared<test::MemoryDefaults>();
    platform.keychain = std::make_shared<test::MemoryKeychain>();
    platform.loginItem = std::make_shared<test::MemoryLoginItem>();
    platform.proxyRunner = [](const QStringList&) {
        return std::optional<QString>();
    };
    return platform;
}

inline int runPageBenchmarks(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    qputenv("FERNHOLM_NO_ANIMATIONS", "1");
    QApplication app(argc, argv);
    BrandFonts::setResourceRoots(QStringList{fernholm::test::inSource(FERNHOLM_RESOURCES)});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace fernholm::bench

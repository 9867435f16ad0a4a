#include "FernholmApp/studio/loader/StudioLoader.h"

#include "FernholmApp/studio/loader/GlobalShareContext.h"
#include "FernholmApp/studio/loader/StudioModule.h"
#include "FernholmApp/studio/loader/StudioStage.h"
#include "FernholmApp/studio/loader/StudioUnavailable.h"

#include "FernholmApp/model/AppModel.h"
#include "FernholmKit/async/BlockingWork.h"
#include "FernholmKit/text/L10n.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLibrary>
#include <QPluginLoader>
#include <QtConcurrent/QtConcurrentRun>

namespace fernholm {

namespace {

const QString moduleFile = QStringLiteral("tarvine_studio.so");

} // namespace

StudioLoader::StudioLoader(QStringList candidates) : m_candidates(std::move(candidates)) {}

StudioLoader::~StudioLoader() {
    m_reading.waitForFinished();
}

QStringList StudioLoader::standardLocations() {
    const QDir program(QCoreApplication::applicationDirPath());
    return {
        QDir::cleanPath(program.filePath(QStringLiteral(FERNHOLM_STUDIO_FROM_PROGRAM "/") + moduleFile)),
        program.filePath(moduleFile),
    };
}

StudioModule* StudioLoader::module() {
    if (m_tried) {
        return m_module;
    }
    m_tried = true;
    QStringList failures;
    for (const QString& candidate : std::as_const(m_candidates)) {
        if (!QFileInfo(candidate).isFile()) {
            failures << fernholm::tr("{file}: not found", {{"file", candidate}});
            continue;
        }
        // Before anything of the web engine is loaded: it looks for the context as it starts.
        provideGlobalShareContext();
        // The loader object may go: the library stays loaded, and its instance with it.
        QPluginLoader loader(candidate);
        QObject* instance = loader.instance();
        m_module = qobject_cast<StudioModule*>(instance);
        if (m_module) {
            break;
        }
        failures << (instance ? fernholm::tr("{file}: not a studio module", {{"file", candidate}})
                              : QStringLiteral("%1: %2").arg(candidate, loader.errorString()));
    }
    if (!m_module) {
        m_failure = failures.join(u'\n');
        qWarning("studio: the studio module could not be loaded:\n%s", qPrintable(m_failure));
        return nullptr;
    }
    if (m_model) {
        m_module->attach(*m_model);
    }
    if (m_sync) {
        m_module->sink().sync(m_sync->keep, m_sync->mayLoad);
    }
    if (std::exchange(m_wantsSample, false)) {
        m_module->openSample();
    }
    return m_module;
}

void StudioLoader::prepare(QObject* context, std::function<void()> ready) {
    if (m_tried) {
        ready();
        return;
    }
    if (!std::exchange(m_readingStarted, true)) {
        // Before anything of the web engine is loaded: it looks for the context as it loads.
        provideGlobalShareContext();
        const QStringList candidates = m_candidates;
        m_reading = QtConcurrent::run(&blockingWork(), [candidates] {
            for (const QString& candidate : candidates) {
                // Loaded, the library stays when the QLibrary goes: module() loads it again, from
                // memory. A failure here is met again, and reported, there.
                if (QFileInfo(candidate).isFile() && QLibrary(candidate).load()) {
                    return;
                }
            }
        });
    }
    auto* watcher = new QFutureWatcher<void>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, ready = std::move(ready)] {
        watcher->deleteLater();
        ready();
    });
    watcher->setFuture(m_reading);
}

void StudioLoader::attach(AppModel& model) {
    m_model = &model;
    if (m_module) {
        m_module->attach(model);
    }
}

QWidget* StudioLoader::makePage() {
    if (StudioModule* studio = module()) {
        return studio->makePage();
    }
    return new StudioUnavailable(m_failure);
}

void StudioLoader::languageChanged() {
    if (m_module) {
        m_module->languageChanged();
    }
}

void StudioLoader::openSample() {
    if (!m_tried && !m_reading.isFinished()) {
        m_wantsSample = true;
        return;
    }
    if (StudioModule* studio = module()) {
        studio->openSample();
    }
}

void StudioLoader::sync(bool keep, bool mayLoad) {
    m_sync = StudioSync{keep, mayLoad};
    if (m_module) {
        m_module->sink().sync(keep, mayLoad);
    }
}

bool StudioLoader::busy() const {
    return m_module && m_module->sink().busy();
}

QCoro::Task<> StudioLoader::removeWebData() {
    // Web data of earlier runs is on disk whether or not this run showed the studio.
    if (StudioModule* studio = module()) {
        co_await studio->sink().removeWebData();
    }
}

StudioWiring studioOnDemand(QStringList candidates) {
    // Made by prepare(), attached by attach(): the same loader, shared with the hooks, which live
    // as long as the root view.
    auto made = std::make_shared<std::shared_ptr<StudioLoader>>();
    StudioWiring wiring;
    wiring.prepare = [candidates, made](Platform& platform, StudioHooks& hooks) -> std::shared_ptr<void> {
        // The standard locations are known only once the application object exists.
        auto loader =
            std::make_shared<StudioLoader>(candidates.isEmpty() ? StudioLoader::standardLocations() : candidates);
        *made = loader;
        platform.studio = loader.get();
        hooks.page = [loader] {
            return new StudioStage(*loader);
        };
        hooks.languageChanged = [loader] {
            loader->languageChanged();
        };
        hooks.openSample = [loader] {
            loader->openSample();
        };
        return loader;
    };
    wiring.attach = [made](AppModel& model) {
        if (*made) {
            (*made)->attach(model);
        }
    };
    return wiring;
}

} // namespace fernholm

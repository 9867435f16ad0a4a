#pragma once

#include "FernholmApp/model/StudioSink.h"
#include "FernholmApp/studio/loader/StudioWiring.h"

#include <QFuture>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace fernholm {

class AppModel;
class StudioModule;

// The studio, loaded when it is first needed: the Documents page shown, or the sample asked for.
// Until then nothing of the web engine is mapped and no OpenGL context exists; the loader stands
// in for the studio's sink, remembering the model's last word, which the module gets when it
// comes. A module that cannot be loaded leaves a page that says so, and the rest of the program
// as it was.
//
// GUI thread only.
class StudioLoader final : public StudioSink {
public:
    // `candidates`: the module files to try, in order.
    explicit StudioLoader(QStringList candidates);
    // Waits for libraries still being read in: the application goes only once they are there.
    ~StudioLoader() override;
    StudioLoader(const StudioLoader&) = delete;
    StudioLoader& operator=(const StudioLoader&) = delete;

    // Where the program's module is: beside the private libraries of an installed program, then
    // beside the program itself (the build tree).
    static QStringList standardLocations();

    // The module, loaded on the first call; nothing when it could not be.
    StudioModule* module();
    bool isLoaded() const { return m_module != nullptr; }
    // Reads the module's file and the libraries it needs (the web engine) into the process on a
    // worker thread, so that module() then finds them there instead of holding the GUI thread
    // for the disk; `ready` runs afterwards on the GUI thread while `context` lives (at once when
    // module() was called before).
    void prepare(QObject* context, std::function<void()> ready);
    // Why the module could not be loaded; empty while nothing failed.
    const QString& failure() const { return m_failure; }

    void attach(AppModel& model);
    // The studio's page, or a notice that the module could not be loaded; loads the module.
    QWidget* makePage();
    // Forwarded once the module is there; a module loaded later starts in the current language.
    void languageChanged();
    // Loads the module, unless its libraries are being read in: then the module opens the sample
    // once it is loaded.
    void openSample();

    void sync(bool keep, bool mayLoad) override;
    bool busy() const override;
    QCoro::Task<> removeWebData() override;

private:
    QStringList m_candidates;
    StudioModule* m_module = nullptr;
    bool m_tried = false;
    QString m_failure;
    QPointer<AppModel> m_model;
    std::optional<StudioSync> m_sync;
    QFuture<void> m_reading; // the libraries read in by prepare(); finished while nothing is read
    bool m_readingStarted = false;
    bool m_wantsSample = false;
};

// The program's studio wiring: a loader over `candidates` (none: the standard locations), made
// into the platform's studio sink and the root view's studio hooks when the shell prepares it. Its
// Documents page is a StudioStage.
StudioWiring studioOnDemand(QStringList candidates = {});

} // namespace fernholm

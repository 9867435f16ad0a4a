// The studio as the program gets it: not linked, but loaded as a module when the Documents page
// is first shown. Until then nothing of the web engine, Mesa or LLVM is mapped into the process
// and no OpenGL context exists; afterwards the page works: the stand-in gateway's studio page
// hands its sample document over, and it is saved, stamped, through the save dialog. Runs
// offscreen and on an X server (where the module's OpenGL context is really made).

#include "FernholmApp/model/AppModel.h"
#include "FernholmApp/model/ProtectionStatus.h"
#include "FernholmApp/model/Supervision.h"
#include "FernholmApp/shell/FernholmApplication.h"
#include "FernholmApp/shell/MainWindow.h"
#include "FernholmApp/studio/loader/StudioLoader.h"
#include "FernholmApp/studio/loader/StudioStage.h"
#include "FernholmApp/theme/Appearance.h"
#include "FernholmApp/theme/Theme.h"
#include "FernholmKit/presentation/Tour.h"
#include "FernholmKit/text/L10n.h"
#include "app/support/PixelProbes.h"
#include "app/support/StandInCheckout.h"
#include "app/support/TestPlatform.h"
#include "app/support/ViewTesting.h"
#include "support/BuildTree.h"
#include "support/LoopbackPort.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

using namespace fernholm;
using namespace fernholm::test;

namespace {

constexpr int kStudioWait = 60'000; // ms: the web engine's first start on a loaded two-core machine

// The libraries mapped into this process whose file names match `pattern`.
QStringList mapped(const QRegularExpression& pattern) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) {
        return {QStringLiteral("<cannot read /proc/self/maps>")};
    }
    QStringList found;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QString path = QString::fromLocal8Bit(line.mid(line.indexOf('/')));
        if (line.contains('/') && pattern.match(QFileInfo(path).fileName()).hasMatch() && !found.contains(path)) {
            found << path;
        }
    }
    return found;
}

// The web engine, and the software OpenGL that a context brings: Mesa's drivers and their LLVM.
const QRegularExpression engineOrMesa(QStringLiteral("WebEngine|_mesa|_dri\\.so|gallium|swrast|LLVM"));
const QRegularExpression mesa(QStringLiteral("_mesa|_dri\\.so|gallium|swrast|LLVM"));

QFileDialog* openSaveDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

// The title of the document the studio's web view shows. The test links nothing of the web
// engine: the view is found by its class name and read through its properties.
QString studioTitle(const QWidget* window) {
    for (const QWidget* widget : window->findChildren<QWidget*>()) {
        if (QLatin1String(widget->metaObject()->className()) == QLatin1String("QWebEngineView")) {
            return widget->property("title").toString();
        }
    }
    return {};
}

} // namespace

class StudioOnDemandTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

private Q_SLOTS:
    void initTestCase() {
        useBundledResources();
        QVERIFY(m_home.isValid());
    }

    // Runs first: a module that is not there leaves a page that says so and loads nothing.
    void aMissingModuleLeavesAPageThatSaysSo_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "en";
        QTest::newRow("Polish") << "pl";
    }
    void aMissingModuleLeavesAPageThatSaysSo() {
        QFETCH(QString, language);
        L10n::setLanguage(language);
        const auto restore = qScopeGuard([] { L10n::setLanguage(QStringLiteral("en")); });
        const QString missing = m_home.filePath(QStringLiteral("missing/tarvine_studio.so"));
        StudioLoader loader({missing});
        loader.sync(true, true);
        QVERIFY(!loader.busy());
        loader.openSample();
        const std::unique_ptr<QWidget> page(loader.makePage());
        QVERIFY(!loader.isLoaded());
        QVERIFY2(loader.failure().contains(missing), qPrintable(loader.failure()));
        QCOMPARE(page->objectName(), QStringLiteral("studioUnavailable"));
        page->resize(640, 480);
        saveScreenshot(lightAndDark(page.get()), QStringLiteral("studio-unavailable-") + language);
        QCOMPARE(mapped(engineOrMesa), QStringList());
        QVERIFY(!QOpenGLContext::globalShareContext());
    }

    void theStudioComesWithTheDocumentsPageAndWorks() {
        StandInCheckout checkout;
        QVERIFY(checkout.isValid());
        TestPlatform fakes;
        fakes.environment = checkout.environment({{QStringLiteral("FAKE_GW_STUDIO_AUTOSAVE"), QStringLiteral("1")}});
        fakes.defaults->setValue(RootView::setupKey, true);
        fakes.defaults->setValue(Tour::flagKey, true);
        ShellOptions options;
        options.config = quickConfig(freeLoopbackPort());
        options.platform = fakes.platform();
        options.tray = false;
        const StudioWiring studio = studioOnDemand({fernholm::test::inBuild(FERNHOLM_STUDIO_MODULE)});
        const std::shared_ptr<void> keep = prepareStudio(studio, options);
        FernholmApplication app(std::move(options));
        studio.attach(app.model());
        app.showWindow();
        QTRY_COMPARE_WITH_TIMEOUT(app.model().supervision().link(), SidecarLink::trusted, 30'000);
        QTRY_VERIFY_WITH_TIMEOUT(app.model().protection().status().has_value(), 30'000);

        // The window painted and the gateway polled: nothing of the studio yet.
        QCOMPARE(mapped(engineOrMesa), QStringList());
        QVERIFY(!QOpenGLContext::globalShareContext());
        QVERIFY(!testAttribute(Qt::AA_ShareOpenGLContexts));

        const WId window = app.window()->winId();
        app.root()->select(AppTab::testDocument);
        // The click is answered by the page before the studio is read in, which waits until the
        // page has been drawn.
        auto* stage = app.root()->findChild<StudioStage*>();
        QVERIFY(stage);
        QVERIFY(!stage->page());
        QCOMPARE(mapped(engineOrMesa), QStringList());
        QTRY_VERIFY_WITH_TIMEOUT(stage->page(), kStudioWait);
        QVERIFY2(!mapped(QRegularExpression(QStringLiteral("Qt6WebEngineCore"))).isEmpty(),
                 "the Documents page did not load the studio");
        QCOMPARE(stage->page()->objectName(), QStringLiteral("studioScreen"));
        // The studio draws into the window as every page does: the window is neither made again
        // (it went black meanwhile) nor turned into an OpenGL window.
        QCOMPARE(app.window()->winId(), window);
        QCOMPARE(app.window()->windowHandle()->surfaceType(), QSurface::RasterSurface);
        // Nor is OpenGL loaded for it: Mesa and its LLVM stay out of the process.
        QCOMPARE(mapped(mesa), QStringList());

        // The stand-in's page loads and hands its sample over; the save dialog asks where.
        QTRY_VERIFY_WITH_TIMEOUT(openSaveDialog(), kStudioWait);
        QFileDialog* dialog = openSaveDialog();
        QCOMPARE(QFileInfo(dialog->selectedFiles().value(0)).fileName(), QStringLiteral("sample-agreement.txt"));
        const QString target = m_home.filePath(QStringLiteral("sample-agreement.txt"));
        dialog->setDirectory(m_home.path());
        dialog->selectFile(QStringLiteral("sample-agreement.txt"));
        static_cast<QDialog*>(dialog)->accept(); // QFileDialog::accept, through the public slot
        const auto seen = [&] {
            return gatewayRequests(app.model()).filter(QStringLiteral("stamp")).join(QStringLiteral(", ")) +
                   QStringLiteral("; files: ") + QDir(m_home.path()).entryList(QDir::Files).join(QStringLiteral(", "));
        };
        QTRY_VERIFY2_WITH_TIMEOUT(QFileInfo(target).size() > 0, qPrintable(seen()), kStudioWait);
        QFile saved(target);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray bytes = saved.readAll();
        QVERIFY2(bytes.startsWith("Agreement between Jan Kowalski") && bytes.endsWith("% stamped by the gateway\n"),
                 bytes.constData());
    }

    // The Documents page in the window, as users see it, in each language and scheme: the stand-in's
    // page on the panel, its title readable.
    void theDocumentsPageReadsInEachSchemeAndLanguage() {
        StandInCheckout checkout;
        QVERIFY(checkout.isValid());
        TestPlatform fakes;
        fakes.environment = checkout.environment();
        fakes.defaults->setValue(RootView::setupKey, true);
        fakes.defaults->setValue(Tour::flagKey, true);
        ShellOptions options;
        options.config = quickConfig(freeLoopbackPort());
        options.platform = fakes.platform();
        options.tray = false;
        const StudioWiring studio = studioOnDemand({fernholm::test::inBuild(FERNHOLM_STUDIO_MODULE)});
        const std::shared_ptr<void> keep = prepareStudio(studio, options);
        FernholmApplication app(std::move(options));
        studio.attach(app.model());
        const QString before = Appearance::instance().appAppearance();
        const auto restore = qScopeGuard([before] {
            Appearance::instance().setAppAppearance(before);
            L10n::setLanguage(QStringLiteral("en"));
        });
        app.showWindow();
        app.window()->resize(RootView::minimumWidth, RootView::minimumHeight);
        QTRY_COMPARE_WITH_TIMEOUT(app.model().supervision().link(), SidecarLink::trusted, 30'000);
        app.root()->select(AppTab::testDocument);

        for (const QString& language : {QStringLiteral("en"), QStringLiteral("pl")}) {
            app.root()->setLanguage(language);
            // The new language rebuilds the window's content: the old page goes on a later turn
            // of the event loop, and the studio loads its page again in the new language.
            QTRY_COMPARE_WITH_TIMEOUT(app.root()->findChildren<StudioStage*>().size(), 1, kStudioWait);
            const QPointer<StudioStage> stage = app.root()->findChild<StudioStage*>();
            QVERIFY(stage);
            QTRY_VERIFY_WITH_TIMEOUT(stage->page(), kStudioWait);
            const QString title = language == QLatin1String("pl") ? QStringLiteral("Studio dokumentów")
                                                                  : QStringLiteral("Document studio");
            QTRY_COMPARE_WITH_TIMEOUT(studioTitle(app.window()), title, kStudioWait);
            for (const QString& scheme : {QStringLiteral("light"), QStringLiteral("dark")}) {
                Appearance::instance().setAppAppearance(scheme);
                QVERIFY(stage);
                const QColor panel = Theme::panel.resolve(Appearance::instance().scheme());
                // The stand-in's title: its first line, 32 px into the page; below its few lines
                // the page is empty.
                const QRect page(stage->mapTo(app.window(), QPoint(0, 0)), stage->size());
                const QRectF title(page.left() + 32, page.top() + 32, 300, 60);
                QImage image;
                QColor ink;
                const auto readable = [&] {
                    image = app.window()->grab().toImage();
                    ink = mostDistinct(image, title, panel);
                    return near(sample(image, QPointF(page.center().x(), page.bottom() - 40)), panel, 2) &&
                           contrastRatio(ink, panel) >= 7.0;
                };
                QTRY_VERIFY2_WITH_TIMEOUT(
                    readable(),
                    qPrintable(QStringLiteral("panel %1, title ink %2").arg(describe(panel), describe(ink))),
                    kStudioWait);
                // The panel's corner shows what lies behind it, as on every other page.
                FERNHOLM_COMPARE_COLOR(image.pixelColor(page.topLeft() + QPoint(1, 1)),
                                       Theme::background.on(app.window()), 2);
                saveScreenshot(image, QStringLiteral("documents-%1-%2").arg(scheme, language));
            }
        }
    }

private:
    static bool testAttribute(Qt::ApplicationAttribute attribute) { return QCoreApplication::testAttribute(attribute); }
};

int main(int argc, char** argv) {
    // The studio keeps its web data in the data folders of the environment: a temporary home.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toLocal8Bit());
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QApplication app(argc, argv);
    StudioOnDemandTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_studioondemand.moc"

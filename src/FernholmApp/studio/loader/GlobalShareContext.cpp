#include "FernholmApp/studio/loader/GlobalShareContext.h"

#include <QGuiApplication>
#include <QOpenGLContext>

// Qt's own setter of the global share context. QtGui exports it, but declares it only in its
// private headers; tst_globalsharecontext checks it still does what is relied on here, and fails
// on a Qt other than the one this was written for, so that an upgrade looks at it again.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace fernholm {

namespace {

QOpenGLContext* made = nullptr;

void dropContext() {
    // Once the application object is gone: the web engine may still have read it until then.
    qt_gl_set_global_share_context(nullptr);
    delete made;
    made = nullptr;
}

} // namespace

void provideGlobalShareContext() {
    if (QOpenGLContext::globalShareContext()) {
        return;
    }
    made = new QOpenGLContext;
    qt_gl_set_global_share_context(made);
    qAddPostRoutine(dropContext);
}

} // namespace fernholm

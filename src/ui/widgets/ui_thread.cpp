#include "ui/widgets/ui_thread.h"

#include "services/base/error.h"
#include "services/base/logging.h"
#include "ui/widgets/error_guard.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace jrx::ui {

bool onUiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || app->thread() == QThread::currentThread();
}

bool showOnUiThread(const QString& what, [[maybe_unused]] std::function<void()> show)
{
    if (onUiThread())
        return true;
#ifndef NDEBUG
    throw Error(QStringLiteral("%1 was asked for on a thread other than the user-interface thread").arg(what));
#else
    qCWarning(lcUi).noquote() << what << "was asked for on a thread other than the user-interface thread;"
                              << "it is shown there, and answered with its default meanwhile";
    if (show)
        QMetaObject::invokeMethod(QCoreApplication::instance(), guarded(std::move(show)), Qt::QueuedConnection);
    return false;
#endif
}

} // namespace jrx::ui

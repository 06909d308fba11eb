#include "ui/widgets/application.h"

#include "services/base/error.h"
#include "services/base/logging.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

namespace jrx::ui {

namespace {

bool noDisplayAndNoPlatformChosen()
{
    return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

// The host program's file name, so that boxes titled with the application's
// name carry the host's name, as they would in a program of its own.
QByteArray hostProgramName()
{
    const QString executable = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    const QByteArray name = QFile::encodeName(QFileInfo(executable).fileName());
    return name.isEmpty() ? QByteArrayLiteral("jrxlib") : name;
}

// QApplication keeps references to argc and argv for its whole life, so both
// live as long as the process.
struct OwnArguments {
    QByteArray name = hostProgramName();
    char platformOption[10] = "-platform";
    char offscreen[10] = "offscreen";
    char* argv[4] = {name.data(), nullptr, nullptr, nullptr};
    int argc = 1;

    void chooseOffscreen()
    {
        argv[1] = platformOption;
        argv[2] = offscreen;
        argc = 3;
    }
};

} // namespace

QApplication* ensureApplication()
{
    if (QCoreApplication* existing = QCoreApplication::instance()) {
        auto* widgets = qobject_cast<QApplication*>(existing);
        if (!widgets)
            throw Error(
                QStringLiteral("The program's Qt application object cannot show windows; "
                               "it must be a QApplication."));
        return widgets;
    }

    static OwnArguments arguments;
    if (noDisplayAndNoPlatformChosen()) {
        qCWarning(lcUi) << "no display found: windows are drawn offscreen";
        arguments.chooseOffscreen();
    }
    // Made once and never destroyed: the host may keep using Qt after the
    // library closes, and a QApplication cannot be made a second time.
    static QApplication* application = new QApplication(arguments.argc, arguments.argv);
    return application;
}

} // namespace jrx::ui

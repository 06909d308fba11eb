// Makes the library's application object in a process that has none, shows a
// widget, and prints the platform it runs on and the application's name.
#include "ui/widgets/application.h"

#include <QApplication>
#include <QWidget>
#include <cstdio>

int main()
{
    QApplication* application = jrx::ui::ensureApplication();
    QWidget window;
    window.show();
    QApplication::processEvents();
    std::printf("%s %s %d\n", qPrintable(QGuiApplication::platformName()),
                qPrintable(QCoreApplication::applicationName()),
                application == jrx::ui::ensureApplication() && window.isVisible());
    return 0;
}

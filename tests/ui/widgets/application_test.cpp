#include "ui/widgets/application.h"
#include "ui/widgets/color_ref.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>

TEST(Application, UsesTheApplicationTheHostAlreadyRuns)
{
    EXPECT_EQ(jrx::ui::ensureApplication(), qApp);
}

TEST(Application, MakesAnOffscreenApplicationWhereThereIsNoDisplay)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(JRX_APPLICATION_PROBE), {});
    ASSERT_TRUE(probe.waitForFinished(60000));
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    EXPECT_EQ(probe.readAllStandardOutput().trimmed(), "offscreen ui_application_probe 1");
}

TEST(ColorRef, ReadsBlueGreenRedFromTheHighByteDown)
{
    struct Case {
        int colorRef;
        QColor expected;
    } cases[] = {
        {16311512, QColor(216, 228, 248)}, // the message boxes' pale blue
        {16711680, QColor(0, 0, 255)},     {255, QColor(255, 0, 0)},
        {0x00ff00, QColor(0, 255, 0)},     {0, QColor(0, 0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(jrx::ui::fromColorRef(c.colorRef), c.expected) << c.colorRef;
}

#include "company_fixture.h"

#include "company/Fr_DM.h"
#include "config/Fr_DmConfig.h"
#include "core/deployment_settings.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"

#include "support/modal_driver.h"
#include "support/test_db.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>

namespace jrx::test {

void PrintTo(const ShownBox& box, std::ostream* os)
{
    *os << "{icon " << int(box.icon) << ", \"" << box.text.toStdString() << "\"}";
}

void CompanyTest::writeWorkFile(const QString& name, const QByteArray& content)
{
    QFile file(workDir + "/" + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

CompanyTest::CompanyTest() = default;
CompanyTest::~CompanyTest() = default;

void CompanyTest::SetUp()
{
    workDir = scratchDir(QStringLiteral("company"));
    writeWorkFile(QStringLiteral("databasetype.dat"), "PGSQL\r\n");
    writeWorkFile(QStringLiteral("Server.Dat"), serviceEnv("JRX_PG_SOCKET_DIR").toUtf8() + "\r\n");
    m_previousDir = QDir::currentPath();
    QDir::setCurrent(workDir);
    core::reloadDeploymentSettings(workDir);

    m_admin = openTestConnection(QStringLiteral("shop01"));

    armBoxRecorder();
}

void CompanyTest::TearDown()
{
    if (m_recording) // absent when SetUp failed before arming it
        *m_recording = false;
    delete DM;
    DM = nullptr;
    delete DmConfig;
    DmConfig = nullptr;
    for (auto it = m_atEnd.crbegin(); it != m_atEnd.crend(); ++it)
        exec(*it);
    m_admin.reset();
    QDir::setCurrent(m_previousDir);
}

void CompanyTest::startConfig()
{
    DmConfig = new TDmConfig();
    DmConfig->DatabaseName = QStringLiteral("shop01");
    DmConfig->UserId = 1;
    DmConfig->MenuId = 101;
}

void CompanyTest::startModule()
{
    startConfig();
    DM = new TDM();
}

void CompanyTest::exec(const QString& sql)
{
    execSql(*m_admin, sql);
}

QVariant CompanyTest::scalar(const QString& sql)
{
    return scalarSql(*m_admin, sql);
}

void CompanyTest::atEnd(const QString& sql)
{
    m_atEnd << sql;
}

void CompanyTest::keepTable(const QString& table)
{
    const QString saved = QStringLiteral("kept_") + table;
    // A run that died before restoring left the saved rows: they are the
    // demo's, so they are put back first.
    if (scalar(QStringLiteral("select to_regclass('%1') is not null").arg(saved)).toBool()) {
        exec(QStringLiteral("delete from %1").arg(table));
        exec(QStringLiteral("insert into %1 select * from %2").arg(table, saved));
        exec(QStringLiteral("drop table %1").arg(saved));
    }
    exec(QStringLiteral("create table %1 as select * from %2").arg(saved, table));
    atEnd(QStringLiteral("drop table %1").arg(saved));
    atEnd(QStringLiteral("insert into %1 select * from %2").arg(table, saved));
    atEnd(QStringLiteral("delete from %1").arg(table));
}

TDateTime CompanyTest::day(int year, int month, int dayOfMonth, int hour, int minute)
{
    return TDateTime::fromDateTime(QDateTime(QDate(year, month, dayOfMonth), QTime(hour, minute)));
}

void CompanyTest::armBoxRecorder()
{
    m_recording = std::make_shared<bool>(true);
    // Re-arms itself from inside each box, so every box of the test is seen.
    auto recording = m_recording;
    auto* boxesSeen = &boxes;
    std::shared_ptr<std::function<void()>> arm = std::make_shared<std::function<void()>>();
    *arm = [recording, boxesSeen, weakArm = std::weak_ptr<std::function<void()>>(arm)]() {
        onNextModal(
            [recording, boxesSeen, weakArm](QWidget* widget) {
                if (!*recording)
                    return;
                auto* box = qobject_cast<QMessageBox*>(widget);
                auto* label = widget->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
                const int lines = label ? qRound(double(label->sizeHint().height())
                                                 / label->fontMetrics().lineSpacing())
                                        : 0;
                boxesSeen->push_back({box ? box->text() : textOf(widget),
                                      box ? box->icon() : QMessageBox::NoIcon, lines});
                if (auto again = weakArm.lock())
                    (*again)();
                clickButton(widget, QStringLiteral("OK"));
            },
            300000);
    };
    m_arm = arm;
    (*arm)();
}

} // namespace jrx::test

#include "company_fixture.h"

#include "services/JRXLib.h"
#include "services/company/Fr_DM.h"
#include "services/config/Fr_DmConfig.h"
#include "services/db/connection.h"
#include "services/db/db_error.h"
#include "services/db/query.h"

#include "support/library_work_folder.h"
#include "support/modal_driver.h"
#include "support/test_db.h"
#include "support/test_env.h"

#include <QLabel>
#include <QMessageBox>

namespace jrx::test {

void PrintTo(const ShownBox& box, std::ostream* os)
{
    *os << "{icon " << int(box.icon) << ", \"" << box.text.toStdString() << "\"}";
}

std::optional<QString> ownErrorOf(const std::function<void()>& call)
{
    try {
        call();
        ADD_FAILURE() << "no error";
    } catch (const db::DbError& e) {
        ADD_FAILURE() << "the server's error: " << e.message().toStdString();
    } catch (const Error& e) {
        return e.message();
    }
    return std::nullopt;
}

void CompanyTest::writeWorkFile(const QString& name, const QByteArray& content)
{
    m_folder->write(name, content);
}

CompanyTest::CompanyTest() = default;
CompanyTest::~CompanyTest() = default;

void CompanyTest::SetUp()
{
    m_folder = std::make_unique<LibraryWorkFolder>(QStringLiteral("company"));
    workDir = m_folder->path();
    m_admin = openTestConnection(QStringLiteral("shop01"));
    m_rows = std::make_unique<RowsPutBack>(*m_admin, QStringLiteral("company"));

    armBoxRecorder();
}

void CompanyTest::TearDown()
{
    if (m_recording) // absent when SetUp failed before arming it
        *m_recording = false;
    JRXLibClose(); // both modules, as the host's close frees them
    m_rows.reset();
    m_admin.reset();
    m_folder.reset();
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
    m_rows->atEnd(sql);
}

void CompanyTest::keepTable(const QString& table)
{
    m_rows->keepTable(table);
}

void CompanyTest::failWrites(const QString& table, const QString& condition, WriteFault fault)
{
    const QString function = QStringLiteral("test_fail_writes_") + table;
    exec(QStringLiteral("drop trigger if exists test_fail_writes on %1").arg(table));
    // The session dies at once: pg_sleep waits for nothing but the signal.
    const QString lose = fault == WriteFault::LostSession
        ? QStringLiteral("perform pg_terminate_backend(pg_backend_pid()); perform pg_sleep(60);")
        : QString();
    exec(QStringLiteral("create or replace function %1() returns trigger language plpgsql as $$"
                        " begin if %2 then %3 raise exception 'the test refuses this write'; end if;"
                        " return new; end $$")
             .arg(function, condition, lose));
    atEnd(QStringLiteral("drop function if exists %1()").arg(function));
    exec(QStringLiteral("create trigger test_fail_writes before insert or update on %1"
                        " for each row execute function %2()")
             .arg(table, function));
    atEnd(QStringLiteral("drop trigger if exists test_fail_writes on %1").arg(table));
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
                const int lines =
                    label ? qRound(double(label->sizeHint().height()) / label->fontMetrics().lineSpacing()) : 0;
                boxesSeen->push_back(
                    {box ? box->text() : textOf(widget), box ? box->icon() : QMessageBox::NoIcon, lines});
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

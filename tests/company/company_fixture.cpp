#include "company_fixture.h"

#include "JRXLib.h"
#include "company/Fr_DM.h"
#include "config/Fr_DmConfig.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"

#include "support/library_work_folder.h"
#include "support/modal_driver.h"
#include "support/test_db.h"
#include "support/test_env.h"

#include <QLabel>
#include <QMessageBox>

namespace jrx::test {

// GoogleTest finds this by its name and prints boxes readably when a comparison fails.
void PrintTo(const ShownBox& box, std::ostream* os)
{
    *os << "{icon " << int(box.icon) << ", \"" << box.text.toStdString() << "\"}";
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
    // Works on m_admin, so it is created after that connection and must be released before it.
    m_rows = std::make_unique<RowsPutBack>(*m_admin, QStringLiteral("company"));

    armBoxRecorder();
}

void CompanyTest::TearDown()
{
    // The callback still waiting holds a plain pointer to `boxes`; the flag, which it shares,
    // keeps it from using that pointer after the fixture is gone.
    if (m_recording) // absent when SetUp failed before arming it
        *m_recording = false;
    JRXLibClose(); // both modules, as the host's close frees them
    m_rows.reset();
    m_admin.reset();
    m_folder.reset();
}

void CompanyTest::startConfig()
{
    // These values must stand before TDM is created, since its constructor already connects with
    // them.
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
                // The drawn height divided by the line spacing: 36 pixels at 18 per line give 2
                // lines. Without a label the count is 0.
                const int lines =
                    label ? qRound(double(label->sizeHint().height()) / label->fontMetrics().lineSpacing()) : 0;
                boxesSeen->push_back(
                    {box ? box->text() : textOf(widget), box ? box->icon() : QMessageBox::NoIcon, lines});
                // Armed again before the click, because closing this box may let the next one open
                // at once.
                if (auto again = weakArm.lock())
                    (*again)();
                clickButton(widget, QStringLiteral("OK"));
            },
            300000);
    };
    // The only strong reference left after this method; the function holds itself weakly, as a
    // strong one would form a cycle and never be freed.
    m_arm = arm;
    (*arm)();
}

} // namespace jrx::test

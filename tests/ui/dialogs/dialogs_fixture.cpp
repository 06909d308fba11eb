#include "dialogs_fixture.h"

#include "services/JRXLib.h"
#include "services/company/Fr_DM.h"
#include "services/config/Fr_DmConfig.h"
#include "services/db/connection.h"
#include "services/db/query.h"

#include "support/library_work_folder.h"
#include "support/test_db.h"
#include "support/test_env.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace jrx::test {

namespace {

const QString ConfigDb = QStringLiteral("jrx_config_mkp");
const QString CompanyDb = QStringLiteral("shop01");

} // namespace

DialogsTest::DialogsTest() = default;
DialogsTest::~DialogsTest() = default;

void DialogsTest::SetUp()
{
    m_folder = std::make_unique<LibraryWorkFolder>(QStringLiteral("dialogs"));
    m_config = openTestConnection(ConfigDb);
    m_company = openTestConnection(CompanyDb);
    m_configRows = std::make_unique<RowsPutBack>(*m_config, QStringLiteral("dialogs"));
    m_companyRows = std::make_unique<RowsPutBack>(*m_company, QStringLiteral("dialogs"));
}

void DialogsTest::TearDown()
{
    JRXLibClose(); // both modules, as the host's close frees them
    m_configRows.reset();
    m_companyRows.reset();
    m_config.reset();
    m_company.reset();
    m_folder.reset();
}

void DialogsTest::startModules(bool reachable)
{
    if (!reachable)
        m_folder->write(QStringLiteral("Server.Dat"), (m_folder->path() + "/no-server-here\r\n").toUtf8());
    DmConfig = new TDmConfig();
    DmConfig->DatabaseName = CompanyDb;
    DmConfig->UserId = 1;
    DmConfig->MenuId = 12;
    DM = new TDM();
    if (reachable) {
        ASSERT_TRUE(DM->QConfig) << "the company module did not start";
    }
}

void DialogsTest::run(db::Connection& connection, const QString& sql)
{
    execSql(connection, sql);
}

void DialogsTest::configSql(const QString& sql)
{
    run(*m_config, sql);
}

void DialogsTest::companySql(const QString& sql)
{
    run(*m_company, sql);
}

QVariant DialogsTest::companyScalar(const QString& sql)
{
    return scalarSql(*m_company, sql);
}

void DialogsTest::atEnd(const QString& database, const QString& sql)
{
    (database == ConfigDb ? *m_configRows : *m_companyRows).atEnd(sql);
}

void DialogsTest::markLog()
{
    m_logMark = companyScalar(QStringLiteral("select coalesce(max(id), 0) from useractivitylog")).toLongLong();
}

QStringList DialogsTest::logSince()
{
    db::Query query;
    query.setConnection(m_company.get());
    query.setSql({QStringLiteral("select functionlistid, documentid, remark from useractivitylog"),
                  QStringLiteral("where id > :mark order by id")});
    query.setParamInteger(QStringLiteral("mark"), m_logMark);
    query.open();
    QStringList entries;
    for (; !query.eof(); query.next())
        entries << QStringLiteral("%1|%2|%3")
                       .arg(query.fieldAsText(QStringLiteral("functionlistid")),
                            query.fieldAsText(QStringLiteral("documentid")),
                            query.fieldAsText(QStringLiteral("remark")));
    return entries;
}

BoxCatcher::BoxCatcher()
{
    qApp->installEventFilter(this);
}

BoxCatcher::~BoxCatcher()
{
    qApp->removeEventFilter(this);
}

QStringList BoxCatcher::texts() const
{
    QStringList result;
    for (const Box& box : m_boxes)
        result << box.text;
    return result;
}

bool BoxCatcher::eventFilter(QObject* watched, QEvent* event)
{
    auto* box = qobject_cast<QMessageBox*>(watched);
    if (box && event->type() == QEvent::Show) {
        const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        const int lines = label ? qRound(double(label->sizeHint().height()) / label->fontMetrics().lineSpacing()) : 0;
        m_boxes.append({box->text(), box->icon() == QMessageBox::NoIcon, box->icon() == QMessageBox::Critical, lines});
        // Answered once its own event loop runs.
        QTimer::singleShot(0, box, [box] {
            QAbstractButton* answer = box->defaultButton();
            if (!answer && !box->buttons().isEmpty())
                answer = box->buttons().first();
            if (answer)
                answer->click();
        });
    }
    return false;
}

void driveModal(const std::function<void()>& show, const std::function<void(QWidget*)>& act)
{
    QPointer<QWidget> before = QApplication::activeModalWidget();
    bool acted = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == before.data() || !modal->isVisible() || qobject_cast<QMessageBox*>(modal))
            return;
        poll.stop();
        acted = true;
        QPointer<QWidget> dialog = modal;
        // Focus arrives with activation, which a loaded machine may deliver
        // a little after the dialog became visible.
        modal->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(modal, 5000)) << "the dialog never became active";
        act(modal);
        if (dialog && dialog->isVisible()) {
            ADD_FAILURE() << "the dialog " << dialog->windowTitle().toStdString() << " was left open";
            dialog->close();
        }
    });
    poll.start();
    show();
    poll.stop();
    EXPECT_TRUE(acted) << "no dialog was shown";
}

void typeText(QWidget* dialog, const QString& text)
{
    QWidget* target = dialog->focusWidget() ? dialog->focusWidget() : dialog;
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(target, &release);
    }
}

} // namespace jrx::test

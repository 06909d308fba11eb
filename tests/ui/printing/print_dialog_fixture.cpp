#include "print_dialog_fixture.h"

#include "services/JRXLib.h"
#include "services/company/Fr_DM.h"
#include "services/config/Fr_DmConfig.h"
#include "services/core/deployment_settings.h"
#include "services/core/startup.h"
#include "services/db/connection.h"
#include "ui/net/web_request.h"
#include "ui/printing/Fr_DocPrintForm_2010.h"
#include "ui/widgets/error_guard.h"

#include "support/library_work_folder.h"
#include "support/modal_driver.h"
#include "support/test_db.h"
#include "support/test_env.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace jrx::test {

PrintDialogTest::PrintDialogTest() = default;
PrintDialogTest::~PrintDialogTest() = default;

void PrintDialogTest::SetUp()
{
    m_folder = std::make_unique<LibraryWorkFolder>(QStringLiteral("printing"));
    workDir = m_folder->path();
    ASSERT_TRUE(QFile::link(sourceDir() + QStringLiteral("/templates"), workDir + QStringLiteral("/templates")));
    m_admin = openTestConnection(QStringLiteral("shop01"));
    m_rows = std::make_unique<RowsPutBack>(*m_admin, QStringLiteral("printing"));

    keepTable(QStringLiteral("ftpconfig"));
    keepTable(QStringLiteral("systemform"));
    exec(QStringLiteral("update ftpconfig set ftphost = '127.0.0.1', ftpport = %1, ftpuser = '%2', ftppassword = '%3' "
                        "where ftptype = 'APPROVEDTOFTP'")
             .arg(serviceEnv("JRX_FTP_PORT"), serviceEnv("JRX_FTP_USER"), serviceEnv("JRX_FTP_PASSWORD")));
    exec(QStringLiteral("update ftpconfig set ftphost = '%1:%2' where ftptype = 'APPROVEDTOMAIL'")
             .arg(serviceEnv("JRX_HTTP_HOST"), serviceEnv("JRX_HTTP_PORT")));
    m_requestLogStart = QFileInfo(serviceEnv("JRX_HTTP_LOG")).size();

    JRXLibStartup({QStringLiteral("jrxhost"), QStringLiteral("12"), QStringLiteral("7"), QStringLiteral("shop01"),
                   QStringLiteral("X")});
    ASSERT_TRUE(DmConfig && DM) << "the library did not start";
}

void PrintDialogTest::TearDown()
{
    JRXLibClose(); // both modules, as the host's close frees them
    m_rows.reset();
    m_admin.reset();
    m_folder.reset();
}

PrintDialogTest::Run PrintDialogTest::runDialog(const QString& formCode, const QString& docNo,
                                                const QString& sendMailAuto, const QString& remark,
                                                std::function<void(TFrDocPrintForm_2010&)> whileOpen)
{
    Run run;
    // Two timers: Qt does not fire a timer again while its own handler runs,
    // and boxes shown from within whileOpen must still be answered.
    QTimer boxDriver;
    boxDriver.setInterval(20);
    QObject::connect(&boxDriver, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == FrDocPrintForm_2010)
            return;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            boxes << box->text();
            box->defaultButton() ? box->defaultButton()->click() : box->accept();
        } else if (onOtherModal) {
            onOtherModal(modal);
        }
    });
    QTimer driver;
    driver.setInterval(20);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (run.dialogShown || !modal || modal != FrDocPrintForm_2010 || !modal->isVisible())
            return;
        run.dialogShown = true;
        TFrDocPrintForm_2010& dialog = *FrDocPrintForm_2010;
        run.edit1 = dialog.Edit1->text();
        auto* model = dialog.SystemFormList->model();
        for (int row = 0; row < model->rowCount(); ++row)
            run.gridRows << model->index(row, 0).data().toString();
        if (whileOpen)
            whileOpen(dialog);
        if (FrDocPrintForm_2010 == &dialog && dialog.isVisible()) {
            // Closing stops a request still loading, so the recorder would
            // miss it: let it finish first.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.WebBrowser1->busy(); }, 10000))
                << "the mail request did not finish";
            dialog.BExit->click();
        }
    });
    boxDriver.start();
    driver.start();
    jrx::printing::ShowDocPrintForm(formCode, docNo, sendMailAuto, remark);
    return run;
}

void PrintDialogTest::exec(const QString& sql)
{
    execSql(*m_admin, sql);
}

void PrintDialogTest::keepTable(const QString& table)
{
    m_rows->keepTable(table);
}

void PrintDialogTest::addSystemForm(const QString& formCode, const QString& frfName, int orderNo)
{
    exec(QStringLiteral("insert into systemform (id, formcode, formdesc, frfname, showprintpreview, formorderno) "
                        "select coalesce(max(id), 0) + 1, '%1.fr3', 'test layout %2', '%2', 'N', %3 from systemform")
             .arg(formCode, frfName)
             .arg(orderNo));
}

void PrintDialogTest::writeWorkFile(const QString& name, const QByteArray& content)
{
    m_folder->write(name, content);
}

QByteArray PrintDialogTest::pagedTemplate(int pages)
{
    return QStringLiteral(R"(<report version="1" title="pages">
  <queries>
    <query name="Pages"><sql>select n from generate_series(1, %1) n</sql></query>
  </queries>
  <masterData name="Page" dataset="Pages" height="20" startNewPage="true">
    <text x="0" y="0" width="150" height="10">เอกสาร [DOCNO] หน้า [&lt;Pages."n"&gt;] จาก %1</text>
  </masterData>
</report>)")
        .arg(pages)
        .toUtf8();
}

QStringList PrintDialogTest::recordedRequests() const
{
    QFile log(serviceEnv("JRX_HTTP_LOG"));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    log.seek(m_requestLogStart);
    QStringList lines = QString::fromLatin1(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    return lines;
}

bool PrintDialogTest::waitForRequests(int count) const
{
    return QTest::qWaitFor([&] { return recordedRequests().size() >= count; }, 10000);
}

QString PrintDialogTest::approvalDir() const
{
    return core::deploymentSettings().approvalDir;
}

QString PrintDialogTest::ftpDir(const QString& folder) const
{
    return serviceEnv("JRX_FTP_ROOT") + u'/' + folder + u'/';
}

QByteArray PrintDialogTest::fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace jrx::test

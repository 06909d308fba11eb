// The print dialog end to end: the real PostgreSQL, FTP server and HTTP
// recorder, the dialog's own widgets driven from inside its modal loop.
#include "print_dialog_fixture.h"
#include "report_readers.h"

#include "services/config/Fr_DmConfig.h"
#include "services/core/deployment_settings.h"
#include "services/core/log_file.h"
#include "ui/net/web_request.h"
#include "ui/printing/Fr_DocPrintForm_2010.h"

#include "support/loopback_listener.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QUrl>

using namespace jrx::test;

namespace {

const QString kConfirmation = QStringLiteral("ระบบได้ทำการส่งเรื่องขอนุมัติไปเรียบร้อยแล้ว");

// The query of a recorded request target, key by key, values decoded.
QList<QPair<QString, QString>> queryItems(const QString& target)
{
    QList<QPair<QString, QString>> items;
    const QString query = target.section(u'?', 1);
    for (const QString& part : query.split(u'&')) {
        const QString key = part.section(u'=', 0, 0);
        const QString value = part.section(u'=', 1);
        items.append({key, QString::fromUtf8(QByteArray::fromPercentEncoding(value.toLatin1()))});
    }
    return items;
}

void removeDocumentFiles(const QString& dir, const QString& docNo)
{
    QDir folder(dir);
    for (const QString& name : folder.entryList({docNo + QStringLiteral("*")}, QDir::Files))
        folder.remove(name);
}

// The names the FTP server stored, in the order it stored them, from its log
// lines written after `from` (a size of the log).
QStringList storedOnFtpServer(qint64 from)
{
    QFile log(serviceEnv("JRX_FTP_LOG"));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    log.seek(from);
    QStringList names;
    static const QRegularExpression stored(QStringLiteral(R"( STOR (\S+) completed=1)"));
    for (const QString& line : QString::fromUtf8(log.readAll()).split(u'\n')) {
        const QRegularExpressionMatch match = stored.match(line);
        if (match.hasMatch())
            names << match.captured(1).section(u'/', -1);
    }
    return names;
}

QString zbarDecoded(const QString& image)
{
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"), image});
    EXPECT_TRUE(zbar.waitForFinished(60000));
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

} // namespace

class PrintDialog : public PrintDialogTest { };

TEST_F(PrintDialog, SalesOrderWaitingForApprovalIsExportedUploadedAndRequested)
{
    const QString docNo = QStringLiteral("SO6900001");
    const QString remark = QStringLiteral("ด่วน: ส่ง a&b=c ก่อน 10 โมง + ขอบคุณ");
    removeDocumentFiles(ftpDir(QStringLiteral("SO")), docNo);

    const Run run = runDialog(
        QStringLiteral("SO01"), QStringLiteral("  ") + docNo + QStringLiteral(" \t"), QStringLiteral("Y"), remark,
        [](TFrDocPrintForm_2010& dialog) { dialog.grab().save(binaryDir() + QStringLiteral("/printing_dialog.png")); });

    ASSERT_TRUE(run.dialogShown);
    EXPECT_EQ(boxes, QStringList{kConfirmation});
    // Only the layouts of "SO01.fr3", not the row registered as plain "SO01".
    EXPECT_EQ(run.gridRows, (QStringList{QStringLiteral("ใบสั่งขาย"), QStringLiteral("ใบสั่งขาย (สำเนา)")}));

    const QString pdf = approvalDir() + docNo + QStringLiteral(".PDF");
    const int pages = pdfInfo(pdf, QStringLiteral("Pages")).toInt();
    ASSERT_GE(pages, 1);
    EXPECT_EQ(fileBytes(ftpDir(QStringLiteral("SO")) + docNo + QStringLiteral(".PDF")), fileBytes(pdf));
    for (int k = 1; k <= pages; ++k) {
        const QString page = approvalDir() + QStringLiteral("%1.%2.JPG").arg(docNo).arg(k);
        EXPECT_EQ(QImageReader(page).format(), "jpeg") << page.toStdString();
        EXPECT_EQ(fileBytes(ftpDir(QStringLiteral("SO")) + QStringLiteral("%1_%2.JPG").arg(docNo).arg(k)),
                  fileBytes(page))
            << "page " << k;
    }
    EXPECT_FALSE(QFile::exists(ftpDir(QStringLiteral("SO")) + QStringLiteral("%1_%2.JPG").arg(docNo).arg(pages + 1)));

    ASSERT_TRUE(waitForRequests(1));
    const QStringList requests = recordedRequests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(requests[0].startsWith(QStringLiteral("/sendmail/send_email.php?"))) << requests[0].toStdString();
    const QList<QPair<QString, QString>> expected = {{"type", "so"},
                                                     {"docno", docNo},
                                                     {"mailfrom", "wanna@siamminimart.co.th"},
                                                     {"dbname", "SHOP01"},
                                                     {"totalpages", QString::number(pages)},
                                                     {"remark", remark}};
    EXPECT_EQ(queryItems(requests[0]), expected);
    EXPECT_EQ(run.edit1,
              QStringLiteral("http://%1:%2").arg(serviceEnv("JRX_HTTP_HOST"), serviceEnv("JRX_HTTP_PORT")) +
                  requests[0]);
}

TEST_F(PrintDialog, ConfirmationOnlyForYAndAnOrderWaitingForApproval)
{
    struct Case {
        const char* docNo;
        const char* sendMailAuto;
        bool confirmed;
    };
    const Case cases[] = {
        {"SO6900001", "Y", true}, {"SO6900001", "y", false}, {"SO6900003", "Y", false}, {"NOSUCHORDER", "Y", false}};
    for (const Case& c : cases) {
        boxes.clear();
        const Run run =
            runDialog(QStringLiteral("SO01"), QString::fromLatin1(c.docNo), QString::fromLatin1(c.sendMailAuto), {});
        EXPECT_TRUE(run.dialogShown);
        EXPECT_EQ(boxes, c.confirmed ? QStringList{kConfirmation} : QStringList{}) << c.docNo << " " << c.sendMailAuto;
    }
    EXPECT_TRUE(waitForRequests(4)); // every showing sends the request
}

TEST_F(PrintDialog, ShorterExportSendsAndUploadsOnlyItsOwnPages)
{
    const QString docNo = QStringLiteral("SO6900002");
    addSystemForm(QStringLiteral("SO77"), QStringLiteral("paged.xml"));
    removeDocumentFiles(ftpDir(QStringLiteral("SO")), docNo);

    writeWorkFile(QStringLiteral("paged.xml"), pagedTemplate(5));
    EXPECT_TRUE(runDialog(QStringLiteral("SO77"), docNo, QStringLiteral("N"), {}).dialogShown);
    const QByteArray oldFifth = fileBytes(ftpDir(QStringLiteral("SO")) + docNo + QStringLiteral("_5.JPG"));
    ASSERT_FALSE(oldFifth.isEmpty());

    writeWorkFile(QStringLiteral("paged.xml"), pagedTemplate(3));
    EXPECT_TRUE(runDialog(QStringLiteral("SO77"), docNo, QStringLiteral("N"), {}).dialogShown);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();

    ASSERT_TRUE(waitForRequests(2));
    const QStringList requests = recordedRequests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_TRUE(requests[0].contains(QStringLiteral("&totalpages=5&")));
    EXPECT_TRUE(requests[1].contains(QStringLiteral("&totalpages=3&"))) << requests[1].toStdString();
    EXPECT_EQ(pdfInfo(approvalDir() + docNo + QStringLiteral(".PDF"), QStringLiteral("Pages")), QStringLiteral("3"));
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(fileBytes(ftpDir(QStringLiteral("SO")) + QStringLiteral("%1_%2.JPG").arg(docNo).arg(k)),
                  fileBytes(approvalDir() + QStringLiteral("%1.%2.JPG").arg(docNo).arg(k)));
    }
    // The old fifth page lies in both folders still, but was not sent again.
    EXPECT_TRUE(QFile::exists(approvalDir() + docNo + QStringLiteral(".5.JPG")));
    EXPECT_EQ(fileBytes(ftpDir(QStringLiteral("SO")) + docNo + QStringLiteral("_5.JPG")), oldFifth);
}

TEST_F(PrintDialog, FailedPreparationSendsNothing)
{
    const QString docNo = QStringLiteral("SO6900003");
    addSystemForm(QStringLiteral("SO78"), QStringLiteral("broken.xml"));
    writeWorkFile(QStringLiteral("broken.xml"), pagedTemplate(2));
    EXPECT_TRUE(runDialog(QStringLiteral("SO78"), docNo, QStringLiteral("N"), {}).dialogShown);
    ASSERT_TRUE(waitForRequests(1));
    const QByteArray uploaded = fileBytes(ftpDir(QStringLiteral("SO")) + docNo + QStringLiteral(".PDF"));
    ASSERT_FALSE(uploaded.isEmpty());

    writeWorkFile(QStringLiteral("broken.xml"),
                  QByteArray(pagedTemplate(2)).replace("&lt;Pages.\"n\"&gt;", "&lt;Pages.\"nosuchfield\"&gt;"));
    const Run run = runDialog(QStringLiteral("SO78"), docNo, QStringLiteral("Y"), {});
    EXPECT_TRUE(run.dialogShown);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("nosuchfield"))) << boxes[0].toStdString();
    EXPECT_TRUE(run.edit1.isEmpty());
    QTest::qWait(300);
    EXPECT_EQ(recordedRequests().size(), 1);
    EXPECT_EQ(fileBytes(ftpDir(QStringLiteral("SO")) + docNo + QStringLiteral(".PDF")), uploaded);
}

TEST_F(PrintDialog, MissingOrEmptyTemplateIsNotSentForApproval)
{
    const QString docNo = QStringLiteral("SO6900003");
    const struct {
        const char* formCode;
        const char* file;
        const char* content; // nullptr: no such file
    } cases[] = {
        {"SO79", "missing.xml", nullptr},
        {"SO80", "empty.xml", R"(<report version="1"><page width="210" height="297"/></report>)"},
    };
    for (const auto& c : cases) {
        const QString formCode = QString::fromLatin1(c.formCode);
        addSystemForm(formCode, QString::fromLatin1(c.file));
        if (c.content)
            writeWorkFile(QString::fromLatin1(c.file), c.content);
        removeDocumentFiles(approvalDir(), docNo);
        removeDocumentFiles(ftpDir(QStringLiteral("SO")), docNo);
        boxes.clear();

        const Run run = runDialog(formCode, docNo, QStringLiteral("Y"), {});
        EXPECT_TRUE(run.dialogShown) << c.file;
        ASSERT_EQ(boxes.size(), 1) << c.file << ": " << boxes.join(u'|').toStdString();
        EXPECT_TRUE(boxes[0].contains(formCode)) << boxes[0].toStdString();
        EXPECT_TRUE(boxes[0].contains(DmConfig->ProgramPath + QString::fromLatin1(c.file))) << boxes[0].toStdString();
        EXPECT_TRUE(run.edit1.isEmpty()) << c.file << ": no request address was built";
        // The layouts are listed all the same: their query ran before the export failed.
        EXPECT_EQ(run.gridRows, QStringList{QStringLiteral("test layout ") + QString::fromLatin1(c.file)}) << c.file;
        EXPECT_TRUE(QDir(approvalDir()).entryList({docNo + QStringLiteral("*")}, QDir::Files).isEmpty()) << c.file;
        EXPECT_TRUE(QDir(ftpDir(QStringLiteral("SO"))).entryList({docNo + QStringLiteral("*")}, QDir::Files).isEmpty())
            << c.file;
    }
    QTest::qWait(300);
    EXPECT_TRUE(recordedRequests().isEmpty());
}

TEST_F(PrintDialog, RefusedFtpLoginIsShownAndNoMailIsRequested)
{
    exec(QStringLiteral("update ftpconfig set ftppassword = 'not-the-password' where ftptype = 'APPROVEDTOFTP'"));
    const Run run = runDialog(QStringLiteral("SO01"), QStringLiteral("SO6900001"), QStringLiteral("Y"), {});
    EXPECT_TRUE(run.dialogShown);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("127.0.0.1"))) << boxes[0].toStdString();
    EXPECT_FALSE(boxes[0].contains(QStringLiteral("not-the-password")));
    EXPECT_TRUE(run.edit1.isEmpty());
    QTest::qWait(300);
    EXPECT_TRUE(recordedRequests().isEmpty());
}

// The test FTP server answers 226 for a name holding "TRUNCATE" yet keeps
// only its first half: the dispatch must stop at that file and ask for no
// mail, as it does for any failed upload.
TEST_F(PrintDialog, AFileTheServerStoredCutShortIsToldWithBothSizesAndNoMailIsRequested)
{
    const QString docNo = QStringLiteral("SO69TRUNCATE");
    removeDocumentFiles(ftpDir(QStringLiteral("SO")), docNo);
    const Run run = runDialog(QStringLiteral("SO01"), docNo, QStringLiteral("Y"), {});
    EXPECT_TRUE(run.dialogShown);
    EXPECT_TRUE(run.edit1.isEmpty()) << run.edit1.toStdString();

    const qint64 sent = QFileInfo(approvalDir() + docNo + QStringLiteral(".PDF")).size();
    const qint64 stored = QFileInfo(ftpDir(QStringLiteral("SO")) + docNo + QStringLiteral(".PDF")).size();
    ASSERT_GT(sent, 0);
    EXPECT_EQ(stored, sent / 2) << "the server really cut it";
    EXPECT_EQ(boxes.size(), 1) << boxes.join(u'|').toStdString();
    EXPECT_TRUE(
        boxes.value(0).contains(QStringLiteral("upload of %1.PDF failed: the server holds %2 of the %3 bytes sent")
                                    .arg(docNo)
                                    .arg(stored)
                                    .arg(sent)))
        << boxes.value(0).toStdString();
    EXPECT_FALSE(QFile::exists(ftpDir(QStringLiteral("SO")) + docNo + QStringLiteral("_1.JPG")));

    // A request of the failed run would reach the recorder before this one's.
    boxes.clear();
    EXPECT_TRUE(runDialog(QStringLiteral("SO01"), QStringLiteral("SO6900001"), QStringLiteral("N"), {}).dialogShown);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
    ASSERT_TRUE(waitForRequests(1));
    const QStringList requests = recordedRequests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(queryItems(requests[0]).value(1), (QPair<QString, QString>("docno", "SO6900001")));
}

TEST_F(PrintDialog, WithoutMailRowTheRequestNamesNoHostAndIsToldAsFailed)
{
    exec(QStringLiteral("delete from ftpconfig where ftptype = 'APPROVEDTOMAIL'"));
    const Run run = runDialog(QStringLiteral("SO01"), QStringLiteral("SO6900001"), QStringLiteral("Y"), {});
    EXPECT_TRUE(run.dialogShown);
    EXPECT_TRUE(run.edit1.startsWith(QStringLiteral("http:///sendmail/send_email.php?type=so&docno=SO6900001&")))
        << run.edit1.toStdString();
    EXPECT_EQ(boxes,
              QStringList{"The approval request of document SO6900001 was not sent: no mail endpoint is set "
                          "(FTPConfig APPROVEDTOMAIL)."});
    EXPECT_TRUE(recordedRequests().isEmpty());
}

// The confirmation waits for the endpoint's success; every way the request
// can fail is told, with its reason, and nothing claims it was sent.
TEST_F(PrintDialog, TheConfirmationComesOnlyOnceTheEndpointAnsweredWithSuccess)
{
    const QString log = scratchDir("mail-failures") + "/jrxlib.log";
    jrx::core::installLogFile(log);
    const auto closeLog = qScopeGuard([] { jrx::core::installLogFile(QString()); });
    const ScopedEnv shortWait("JRX_MAIL_TIMEOUT", "1");
    jrx::core::reloadDeploymentSettings();
    const auto settingsBack = qScopeGuard([] { jrx::core::reloadDeploymentSettings(); });

    const struct {
        const char* endpoint;
        QString port;
        QString reason; // empty: success
    } cases[] = {
        {"working", serviceEnv("JRX_HTTP_PORT"), {}},
        {"answers 500", serviceEnv("JRX_HTTP_PORT_500"), "the server answered 500 Internal Server Error"},
        {"never answers", serviceEnv("JRX_HTTP_PORT_SILENT"), "no answer within 1 s"},
        {"closes unanswered", serviceEnv("JRX_HTTP_PORT_CLOSE"), "closed"},
        {"down", "1", "refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.endpoint);
        boxes.clear();
        exec(QStringLiteral("update ftpconfig set ftphost = '127.0.0.1:%1' where ftptype = 'APPROVEDTOMAIL'")
                 .arg(c.port));
        QString status;
        const Run run = runDialog(QStringLiteral("SO01"), QStringLiteral("SO6900001"), QStringLiteral("Y"), {},
                                  [&](TFrDocPrintForm_2010& dialog) {
                                      EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.WebBrowser1->busy(); }, 10000));
                                      status = dialog.StatusPanel0->text() + " " + dialog.StatusPanel1->text();
                                  });
        EXPECT_TRUE(run.dialogShown);
        if (c.reason.isEmpty()) {
            EXPECT_EQ(boxes, QStringList{kConfirmation});
            EXPECT_EQ(status, "Completed. Status : Done");
            continue;
        }
        EXPECT_FALSE(boxes.contains(kConfirmation)) << boxes.join(" | ").toStdString();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("The approval request of document SO6900001 was not sent: "
                                                       "the mail endpoint 127.0.0.1:%1: ")
                                            .arg(c.port)))
            << boxes[0].toStdString();
        EXPECT_TRUE(boxes[0].contains(c.reason, Qt::CaseInsensitive)) << boxes[0].toStdString();
        EXPECT_TRUE(status.startsWith("Failed. Status : ")) << status.toStdString();
        EXPECT_TRUE(status.contains(c.reason, Qt::CaseInsensitive)) << status.toStdString();
        QFile file(log);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString logged = QString::fromUtf8(file.readAll());
        EXPECT_TRUE(logged.contains(
            QRegularExpression("web request failed: [^\\n]*" + QRegularExpression::escape(c.reason) +
                                   "[^\\n]*\\(the request is \\d+ bytes long\\): http://127.0.0.1:" + c.port,
                               QRegularExpression::CaseInsensitiveOption)))
            << logged.toStdString();
    }
}

// A remark longer than a stock web server takes in one request line: the
// user is told, and the log says how long the request was.
TEST_F(PrintDialog, ARequestTooLongForTheServerIsToldWithItsLength)
{
    const QString log = scratchDir("mail-long") + "/jrxlib.log";
    jrx::core::installLogFile(log);
    const auto closeLog = qScopeGuard([] { jrx::core::installLogFile(QString()); });
    const QString port = serviceEnv("JRX_HTTP_PORT_SHORT");
    exec(QStringLiteral("update ftpconfig set ftphost = '127.0.0.1:%1' where ftptype = 'APPROVEDTOMAIL'").arg(port));

    const QString shortRemark = QStringLiteral("ด่วน");
    runDialog(QStringLiteral("SO01"), QStringLiteral("SO6900001"), QStringLiteral("Y"), shortRemark);
    EXPECT_EQ(boxes, QStringList{kConfirmation}) << "a short request passes the same server";

    boxes.clear();
    const QString longRemark = QString(3000, QChar(0x0E01)); // 9 bytes a letter once encoded
    QString address;
    runDialog(QStringLiteral("SO01"), QStringLiteral("SO6900001"), QStringLiteral("Y"), longRemark,
              [&](TFrDocPrintForm_2010& dialog) {
                  address = dialog.Edit1->text();
                  EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.WebBrowser1->busy(); }, 10000));
              });
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains("the server answered 414 ")) << boxes[0].toStdString();
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(file.readAll());
    const QByteArray length = QByteArray::number(QUrl::fromEncoded(address.toUtf8()).toEncoded().size());
    EXPECT_GT(address.size(), 27000);
    EXPECT_TRUE(logged.contains("(the request is " + length + " bytes long)")) << length.toStdString();
}

TEST_F(PrintDialog, F11ShowsTheTemplatePathAndWithAnEmptyListTheProgramFolder)
{
    runDialog(QStringLiteral("SO01"), QStringLiteral("SO6900003"), QStringLiteral("N"), {},
              [](TFrDocPrintForm_2010& dialog) {
                  dialog.SystemFormList->setFocus();
                  dialog.SystemFormList->setCurrentIndex(dialog.SystemFormList->model()->index(1, 0));
                  QTest::keyClick(dialog.SystemFormList, Qt::Key_F11);
                  dialog.frf1->trigger();
              });
    const QString path = DmConfig->ProgramPath + QStringLiteral("templates/sales_order.xml");
    EXPECT_EQ(boxes, (QStringList{path, path}));

    boxes.clear();
    const Run run = runDialog(QStringLiteral("XX99"), QStringLiteral("SO6900003"), QStringLiteral("N"), {},
                              [](TFrDocPrintForm_2010& dialog) {
                                  dialog.SystemFormList->setFocus();
                                  QTest::keyClick(dialog.SystemFormList, Qt::Key_F11);
                                  dialog.frf1->trigger(); // nothing to show for an empty list
                              });
    EXPECT_TRUE(run.gridRows.isEmpty());
    // Without a layout nothing goes for approval, and the user is told first.
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("XX99"))) << boxes[0].toStdString();
    EXPECT_EQ(boxes[1], DmConfig->ProgramPath);
}

TEST_F(PrintDialog, ExitWhileTheRequestLoadsStopsIt)
{
    // A mail host that takes the connection and never answers.
    LoopbackListener silent;
    exec(QStringLiteral("update ftpconfig set ftphost = '127.0.0.1:%1' where ftptype = 'APPROVEDTOMAIL'")
             .arg(silent.port()));
    bool loadingBefore = false;
    bool loadingAfter = true;
    QString status;
    const Run run = runDialog(QStringLiteral("SO01"), QStringLiteral("SO6900003"), QStringLiteral("N"), {},
                              [&](TFrDocPrintForm_2010& dialog) {
                                  EXPECT_TRUE(QTest::qWaitFor([&] { return silent.connectionWaiting(); }, 5000));
                                  loadingBefore = dialog.WebBrowser1->busy();
                                  dialog.BExit->click();
                                  loadingAfter = dialog.WebBrowser1->busy();
                                  status = dialog.StatusPanel0->text();
                              });
    EXPECT_TRUE(run.dialogShown);
    EXPECT_TRUE(loadingBefore);
    EXPECT_FALSE(loadingAfter);
    EXPECT_EQ(status, QStringLiteral("Wait..."));
}

TEST_F(PrintDialog, NestedCallIsRefusedAndLeavesTheOpenDialogAlone)
{
    TFrDocPrintForm_2010* inner = nullptr;
    bool stillOpen = false;
    runDialog(QStringLiteral("SO01"), QStringLiteral("SO6900003"), QStringLiteral("N"), {},
              [&](TFrDocPrintForm_2010& dialog) {
                  jrx::printing::ShowDocPrintForm(QStringLiteral("SO01"), QStringLiteral("SO6900001"),
                                                  QStringLiteral("Y"), {});
                  inner = FrDocPrintForm_2010;
                  stillOpen = dialog.isVisible();
              });
    EXPECT_TRUE(stillOpen);
    EXPECT_NE(inner, nullptr);
    EXPECT_EQ(FrDocPrintForm_2010, nullptr);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("already open"))) << boxes[0].toStdString();
}

TEST_F(PrintDialog, DocumentNumberThatNamesNoFileIsRefusedAndNothingIsWrittenOrSent)
{
    const struct {
        QString docNo;
        QString refusal;
    } cases[] = {
        {"../SO6900001", "cannot name an approval file"},
        {"", "The document number is empty"},
        {"   ", "The document number is empty"},
        {" \t\r\n\x01 ", "The document number is empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.docNo.toStdString());
        boxes.clear();
        QDir(approvalDir()).removeRecursively();
        const Run run = runDialog(QStringLiteral("SO01"), c.docNo, QStringLiteral("Y"), {});
        EXPECT_TRUE(run.dialogShown);
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].contains(c.refusal)) << boxes[0].toStdString();
        EXPECT_TRUE(run.edit1.isEmpty());
        EXPECT_TRUE(QDir(approvalDir()).isEmpty()) << QDir(approvalDir()).entryList().join(' ').toStdString();
        EXPECT_FALSE(QFile::exists(approvalDir() + QStringLiteral("../SO6900001.PDF")));
    }
    QTest::qWait(300);
    EXPECT_TRUE(recordedRequests().isEmpty());
}

TEST_F(PrintDialog, KindOfFormChoosesFtpFolderAndRequestType)
{
    struct Case {
        const char* formCode;
        const char* folder;
        const char* type;
    };
    const Case cases[] = {
        {"PORQ01", "PRQ", "prq"}, {"PO01", "PO", "po"}, {"po01", "PREIS", "preis"}, {"IV01", "PREIS", "preis"}};
    const QString docNo = QStringLiteral("SO6900003");
    for (const Case& c : cases) {
        addSystemForm(QString::fromLatin1(c.formCode), QStringLiteral("templates/sales_order.xml"));
        removeDocumentFiles(ftpDir(QString::fromLatin1(c.folder)), docNo);
        EXPECT_TRUE(runDialog(QString::fromLatin1(c.formCode), docNo, QStringLiteral("N"), {}).dialogShown);
        EXPECT_EQ(fileBytes(ftpDir(QString::fromLatin1(c.folder)) + docNo + QStringLiteral(".PDF")),
                  fileBytes(approvalDir() + docNo + QStringLiteral(".PDF")))
            << c.formCode;
    }
    ASSERT_TRUE(waitForRequests(4));
    const QStringList requests = recordedRequests();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(queryItems(requests.value(i)).value(0), (QPair<QString, QString>("type", cases[i].type)))
            << cases[i].formCode;
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
}

TEST_F(PrintDialog, PagesBeyondTheHundredthAreNeitherCountedNorUploaded)
{
    const QString docNo = QStringLiteral("SO6900003");
    addSystemForm(QStringLiteral("SO79"), QStringLiteral("long.xml"));
    writeWorkFile(QStringLiteral("long.xml"), pagedTemplate(101));
    removeDocumentFiles(ftpDir(QStringLiteral("SO")), docNo);
    EXPECT_TRUE(runDialog(QStringLiteral("SO79"), docNo, QStringLiteral("N"), {}).dialogShown);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();

    // The pages the request cannot use are not even drawn.
    EXPECT_TRUE(QFile::exists(approvalDir() + docNo + QStringLiteral(".100.JPG")));
    EXPECT_FALSE(QFile::exists(approvalDir() + docNo + QStringLiteral(".101.JPG")));
    EXPECT_EQ(pdfInfo(approvalDir() + docNo + QStringLiteral(".PDF"), QStringLiteral("Pages")), QStringLiteral("101"));
    EXPECT_TRUE(QFile::exists(ftpDir(QStringLiteral("SO")) + docNo + QStringLiteral("_100.JPG")));
    EXPECT_FALSE(QFile::exists(ftpDir(QStringLiteral("SO")) + docNo + QStringLiteral("_101.JPG")));
    ASSERT_TRUE(waitForRequests(1));
    EXPECT_TRUE(recordedRequests()[0].contains(QStringLiteral("&totalpages=100&")));
}

// Each page carries a stamp that no two preparations share, as text and as a
// QR code: the page images must show the stamps of the PDF's own pages, so
// the approver gets one version of the document, whatever a second
// preparation would read. The server stores the PDF first, then the pages in
// order.
TEST_F(PrintDialog, PageImagesShowThePagesOfThePdfAndFollowItOnTheServer)
{
    const QString docNo = QStringLiteral("SO6900002");
    addSystemForm(QStringLiteral("SO80"), QStringLiteral("stamped.xml"));
    writeWorkFile(QStringLiteral("stamped.xml"), R"(<report version="1" title="stamped">
  <queries>
    <query name="Pages"><sql>select n, 'S' || n || 'X' || substr(md5(random()::text), 1, 12) as stamp
      from generate_series(1, 3) n</sql></query>
  </queries>
  <masterData name="Page" dataset="Pages" height="60" startNewPage="true">
    <text x="0" y="0" width="150" height="10">[&lt;Pages."stamp"&gt;]</text>
    <barcode name="Stamp" type="qr" x="0" y="15" width="40" height="40" value='&lt;Pages."stamp"&gt;'/>
  </masterData>
</report>)");
    removeDocumentFiles(ftpDir(QStringLiteral("SO")), docNo);
    const qint64 ftpLogStart = QFileInfo(serviceEnv("JRX_FTP_LOG")).size();

    EXPECT_TRUE(runDialog(QStringLiteral("SO80"), docNo, QStringLiteral("N"), {}).dialogShown);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();

    const QString pdf = approvalDir() + docNo + QStringLiteral(".PDF");
    ASSERT_EQ(pdfInfo(pdf, QStringLiteral("Pages")), QStringLiteral("3"));
    const QStringList pdfPages = pdfText(pdf).split(u'\f');
    QStringList stamps;
    for (int k = 1; k <= 3; ++k) {
        const QString stamp = zbarDecoded(approvalDir() + QStringLiteral("%1.%2.JPG").arg(docNo).arg(k));
        EXPECT_TRUE(stamp.startsWith(QStringLiteral("S%1X").arg(k))) << "page " << k << ": " << stamp.toStdString();
        EXPECT_TRUE(pdfPages.value(k - 1).contains(stamp)) << "page " << k << ": " << stamp.toStdString();
        stamps << stamp;
    }
    EXPECT_EQ(QSet<QString>(stamps.begin(), stamps.end()).size(), 3);
    EXPECT_FALSE(QFile::exists(approvalDir() + docNo + QStringLiteral(".4.JPG")));

    EXPECT_EQ(storedOnFtpServer(ftpLogStart),
              (QStringList{docNo + QStringLiteral(".PDF"), docNo + QStringLiteral("_1.JPG"),
                           docNo + QStringLiteral("_2.JPG"), docNo + QStringLiteral("_3.JPG")}));
    ASSERT_TRUE(waitForRequests(1));
    EXPECT_TRUE(recordedRequests()[0].contains(QStringLiteral("&totalpages=3&")));
}

TEST_F(PrintDialog, EachExportIsOneLineOfTheLog)
{
    const QString logPath = workDir + QStringLiteral("/jrxlib.log");
    jrx::core::installLogFile(logPath);
    const auto stopLog = qScopeGuard([] { jrx::core::installLogFile({}); });
    addSystemForm(QStringLiteral("SO77"), QStringLiteral("paged.xml"));
    addSystemForm(QStringLiteral("SO78"), QStringLiteral("broken.xml"));
    writeWorkFile(QStringLiteral("broken.xml"),
                  QByteArray(pagedTemplate(2)).replace("&lt;Pages.\"n\"&gt;", "&lt;Pages.\"nosuchfield\"&gt;"));

    struct Case {
        const char* formCode;
        int templatePages; // of paged.xml; 0 for a form of its own
        const char* docNo;
        const char* frfName;
        int loggedPages; // 0: the preparation fails, nothing is exported; -1: as the PDF has
    };
    const Case cases[] = {{"SO77", 4, "SO6900002", "paged.xml", 4},
                          {"SO77", 2, "SO6900003", "paged.xml", 2},
                          {"SO78", 0, "SO6900003", "broken.xml", 0},
                          {"SO01", 0, "SO6900001", "templates/sales_order.xml", -1}};
    QStringList expected;
    for (const Case& c : cases) {
        if (c.templatePages > 0)
            writeWorkFile(QStringLiteral("paged.xml"), pagedTemplate(c.templatePages));
        EXPECT_TRUE(runDialog(QString::fromLatin1(c.formCode), QString::fromLatin1(c.docNo), QStringLiteral("N"), {})
                        .dialogShown);
        const QString pdf = approvalDir() + QString::fromLatin1(c.docNo) + QStringLiteral(".PDF");
        const int pages = c.loggedPages < 0 ? pdfInfo(pdf, QStringLiteral("Pages")).toInt() : c.loggedPages;
        if (pages > 0)
            expected << QStringLiteral("exported form %1, template %2%3, to %4: %5 page(s) in ")
                            .arg(QString::fromLatin1(c.formCode), DmConfig->ProgramPath, QString::fromLatin1(c.frfName),
                                 pdf)
                            .arg(pages);
    }

    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(log.readAll()).split(u'\n').filter(QStringLiteral("exported form "));
    ASSERT_EQ(lines.size(), expected.size()) << lines.join(u'\n').toStdString();
    const QRegularExpression milliseconds(QStringLiteral(": \\d+ page\\(s\\) in \\d+ ms$"));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        EXPECT_TRUE(lines[i].contains(expected[i])) << lines[i].toStdString() << "\n" << expected[i].toStdString();
        EXPECT_TRUE(milliseconds.match(lines[i]).hasMatch()) << lines[i].toStdString();
        EXPECT_TRUE(lines[i].contains(QStringLiteral(" info jrx.report: "))) << lines[i].toStdString();
    }
}

TEST_F(PrintDialog, ControlsAreAsTheUserKnowsThem)
{
    runDialog(QStringLiteral("SO01"), QStringLiteral("SO6900003"), QStringLiteral("N"), {},
              [](TFrDocPrintForm_2010& dialog) {
                  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("พิมพ์เอกสาร"));
                  EXPECT_EQ(dialog.size(), QSize(386, 314));
                  EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
                  EXPECT_FALSE(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
                  struct Button {
                      QPushButton* button;
                      const char* caption;
                      QRect place;
                      const char* toolTip;
                  };
                  const Button buttons[] = {
                      {dialog.BDisplay, "แสดง", {6, 10, 81, 23}, "แสดงบนจอภาพ"},
                      {dialog.BPrint, "พิมพ์", {93, 9, 75, 25}, ""},
                      {dialog.BSetPrinter, "กำหนดเครื่องพิมพ์", {173, 9, 130, 25}, ""},
                      {dialog.BExit, "ไม่พิมพ์", {309, 9, 75, 25}, ""},
                  };
                  for (const Button& b : buttons) {
                      EXPECT_EQ(b.button->text(), QString::fromUtf8(b.caption));
                      EXPECT_EQ(b.button->geometry(), b.place) << b.caption;
                      EXPECT_EQ(b.button->toolTip(), QString::fromUtf8(b.toolTip)) << b.caption;
                      EXPECT_EQ(b.button->icon().pixmap(16, 16).size(), QSize(16, 16)) << b.caption;
                      EXPECT_TRUE(b.button->isVisible()) << b.caption;
                  }
                  EXPECT_FALSE(dialog.BtExPDF->isVisible());
                  EXPECT_EQ(dialog.BtExPDF->text(), QStringLiteral("ส่งเรื่องขออนุมัติ"));
                  EXPECT_FALSE(dialog.StatusBar1->isVisible());
                  EXPECT_EQ(dialog.SystemFormList->model()->headerData(0, Qt::Horizontal).toString(),
                            QStringLiteral("กรุณาเลือกฟอร์มที่ต้องการพิมพ์"));
                  EXPECT_EQ(dialog.SystemFormList->toolTip(), QStringLiteral("คลิ๊กฟอร์มที่จะพิมพ์"));
                  EXPECT_EQ(dialog.frf1->text(), QStringLiteral("แสดงชื่อฟอร์ม.frf"));
                  EXPECT_EQ(dialog.SystemFormList->editTriggers(), QAbstractItemView::NoEditTriggers);
              });
}

#include "services/base/error.h"
#include "ui/printing/approval_files.h"
#include "ui/printing/approval_kind.h"
#include "ui/printing/mail_request.h"

#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace jrx::printing;

TEST(ApprovalKind, FormCodeChoosesWebTypeAndFolder)
{
    struct Case {
        const char* formCode;
        const char* webType;
        const char* folder;
    };
    const Case cases[] = {
        {"PORQ01", "type=prq", "PRQ"},   {"PO01", "type=po", "PO"},       {"SO01", "type=so", "SO"},
        {"po01", "type=preis", "PREIS"}, {"IV01", "type=preis", "PREIS"}, {"", "type=preis", "PREIS"},
    };
    for (const Case& c : cases) {
        const ApprovalKind kind = approvalKindOf(QString::fromLatin1(c.formCode));
        EXPECT_EQ(kind.webType, QString::fromLatin1(c.webType)) << c.formCode;
        EXPECT_EQ(kind.ftpFolder, QString::fromLatin1(c.folder)) << c.formCode;
    }
}

TEST(ApprovalFiles, NamesAreUpperCasedButNotTheFolder)
{
    const ApprovalFiles files(QStringLiteral("/srv/Approval/ftp2010/"), QStringLiteral("so6900001ก"));
    EXPECT_EQ(files.pdfPath(), QStringLiteral("/srv/Approval/ftp2010/SO6900001ก.PDF"));
    EXPECT_EQ(files.jpegPath(), QStringLiteral("/srv/Approval/ftp2010/SO6900001ก.JPG"));
    EXPECT_EQ(files.remotePdfName(), QStringLiteral("SO6900001ก.PDF"));
    EXPECT_EQ(files.remotePageName(12), QStringLiteral("SO6900001ก_12.JPG"));
}

TEST(ApprovalFiles, NumberThatWouldLeaveTheFolderIsRefused)
{
    for (const QString& docNo : {QStringLiteral("../SO1"), QStringLiteral("SO/1"), QStringLiteral("SO\\1"),
                                 QStringLiteral(".."), QStringLiteral("SO\n1"),
                                 QStringLiteral("SO\x7f"
                                                "1")}) {
        try {
            ApprovalFiles files(QStringLiteral("/tmp/a/"), docNo);
            ADD_FAILURE() << "accepted " << docNo.toStdString();
        } catch (const jrx::Error& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("cannot name an approval file"))) << e.what();
        }
    }
    EXPECT_NO_THROW(ApprovalFiles(QStringLiteral("/tmp/a/"), QStringLiteral("SO-69.001 ก")));
}

TEST(MailRequest, EveryValueArrivesWholeAndInOrder)
{
    MailRequest request;
    request.host = QStringLiteral("mail.example:8080");
    request.webType = QStringLiteral("type=so");
    request.docNo = QStringLiteral("SO6900001");
    request.mailFrom = QStringLiteral("wanna+sales@siamminimart.co.th");
    request.dbName = QStringLiteral("SHOP01");
    request.totalPages = 3;
    request.remark = QStringLiteral("ด่วน a&b=c d+e %41 ~x");

    const QString address = mailRequestAddress(request);
    EXPECT_TRUE(address.startsWith(QStringLiteral("http://mail.example:8080/sendmail/send_email.php?type=so&docno=")));
    // Only the unreserved characters are left as they are.
    EXPECT_TRUE(address.endsWith(
        QStringLiteral("&remark=%E0%B8%94%E0%B9%88%E0%B8%A7%E0%B8%99%20a%26b%3Dc%20d%2Be%20%2541%20~x")))
        << address.toStdString();

    const QUrlQuery query(QUrl(address, QUrl::StrictMode).query(QUrl::FullyEncoded));
    const auto items = query.queryItems(QUrl::FullyDecoded);
    const QList<QPair<QString, QString>> expected = {
        {"type", "so"},       {"docno", "SO6900001"}, {"mailfrom", "wanna+sales@siamminimart.co.th"},
        {"dbname", "SHOP01"}, {"totalpages", "3"},    {"remark", request.remark}};
    EXPECT_EQ(items, expected);
}

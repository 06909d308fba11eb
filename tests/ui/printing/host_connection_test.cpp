// The company connection is the host's: a host may use it from its own event
// handlers at any moment, also while the print dialog opens.
#include "print_dialog_fixture.h"
#include "report_readers.h"

#include "services/base/error.h"
#include "services/company/Fr_DM.h"
#include "services/db/query.h"

#include <QApplication>
#include <QDir>
#include <QEvent>

using namespace jrx::test;

namespace {

// A host's application-wide event filter that reads its company connection
// whenever a window is polished or shown, as hosts refresh a status line.
class HostQueryingOnWindowEvents : public QObject {
public:
    QStringList answers;
    QStringList failures;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if ((event->type() == QEvent::Show || event->type() == QEvent::Polish) && DM) {
            try {
                jrx::db::Query query;
                query.setConnection(DM->PGDATA);
                query.setSql({QStringLiteral("select formdesc from systemform where formcode = :code")});
                query.setParamText(QStringLiteral("code"), QStringLiteral("HOST01.fr3"));
                query.open();
                answers << query.fieldAsText(QStringLiteral("formdesc"));
            } catch (const jrx::Error& e) {
                failures << e.message();
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// A layout with a detail query and a function that reads the configuration
// database, besides the company connection's queries.
const char* const kLayout = R"(<report version="1">
  <queries>
    <query name="Header"><sql>select id, sono from sohd where sono = :docno</sql>
      <param name="docno" value="DOCNO"/></query>
    <query name="Lines" master="Header"><sql>select sorecno from sodt where sohd = :hd order by sorecno</sql>
      <param name="hd" value='&lt;Header."id">'/></query>
  </queries>
  <masterData name="Order" dataset="Header" height="8">
    <text x="0" y="0" width="150" height="8">[&lt;Header."sono">] BY [GetUserNameTable(3, 'fullname')]</text>
    <detailData name="Line" dataset="Lines" height="6">
      <text x="10" y="0" width="100" height="6">LINE [&lt;Lines."sorecno">]</text>
    </detailData>
  </masterData>
</report>)";

class HostConnection : public PrintDialogTest { };

TEST_F(HostConnection, HostReadingItsConnectionFromWindowEventsWhileTheDialogOpens)
{
    const QString docNo = QStringLiteral("SO6900001");
    writeWorkFile(QStringLiteral("host_layout.xml"), kLayout);
    addSystemForm(QStringLiteral("HOST01"), QStringLiteral("host_layout.xml"));
    HostQueryingOnWindowEvents host;
    qApp->installEventFilter(&host);
    const int runs = 50;
    for (int i = 0; i < runs; ++i) {
        QFile::remove(approvalDir() + docNo + QStringLiteral(".PDF"));
        const Run run = runDialog(QStringLiteral("HOST01"), docNo, QStringLiteral("N"), {});
        ASSERT_TRUE(run.dialogShown) << "run " << i;
        ASSERT_EQ(boxes, QStringList()) << "run " << i;
        ASSERT_EQ(run.gridRows, QStringList{QStringLiteral("test layout host_layout.xml")}) << "run " << i;
        const QString text = pdfText(approvalDir() + docNo + QStringLiteral(".PDF"));
        ASSERT_TRUE(text.contains(docNo + QStringLiteral(" BY สมชาย ใจดี")))
            << "run " << i << ": " << text.toStdString();
        ASSERT_TRUE(text.contains(QStringLiteral("LINE 6"))) << "run " << i;
    }
    qApp->removeEventFilter(&host);
    EXPECT_EQ(host.failures, QStringList());
    EXPECT_GE(host.answers.size(), runs) << "the host's handler ran while each dialog opened";
    EXPECT_EQ(host.answers.count(QStringLiteral("test layout host_layout.xml")), host.answers.size());
    EXPECT_TRUE(waitForRequests(runs)) << "every showing asked the mail endpoint";
}

} // namespace

// The shipped sales-order layout against the demo databases, as the print
// dialog runs it: the company and user rows as host datasets, the template's
// own queries on the company connection, DOCNO and Tell_Real_Thai from the host.
#include "report_readers.h"
#include "support/test_db.h"

#include "engine/data/rows_read_ahead.h"
#include "engine/output/file_export.h"
#include "services/db/connection.h"
#include "services/db/query.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <thread>

using namespace jrx;
using namespace jrx::report;

namespace {

const QString kWords = QStringLiteral("หนึ่งแสนสี่หมื่นแปดร้อยแปดบาทยี่สิบเจ็ดสตางค์");

class SalesOrder : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_config = test::openTestConnection(QStringLiteral("jrx_config_mkp"));
        m_company = test::openTestConnection(QStringLiteral("shop01"));
        m_companyRow.setConnection(m_config.get());
        m_companyRow.setSql({QStringLiteral("select * from company where id = 1")});
        m_companyRow.open();
        m_userRow.setConnection(m_config.get());
        m_userRow.setSql({QStringLiteral("select * from username where id = 7")});
        m_userRow.open();
        context.setConnection(m_company.get());
        context.addDataset(QStringLiteral("FrxCompanyConfig"), &m_companyDataset);
        context.addDataset(QStringLiteral("FrxUserName"), &m_userDataset);
        context.addFunction(QStringLiteral("Function Tell_Real_Thai(N : Real; Dec : Byte) : String"));
        context.addFunction(QStringLiteral("Function GetUserNameTable(UserId : Integer; Filed : String) : String"));
        context.setFunctionCallback([this](const QString& name, const QVariantList& args) -> QVariant {
            calls << QStringLiteral("%1 %2 %3").arg(name, args.value(0).toString(), args.value(1).toString());
            return name == QLatin1String("TELL_REAL_THAI") ? QVariant(kWords) : QVariant();
        });
    }

    QStringList renderPages(const QString& docNo)
    {
        context.setVariable(QStringLiteral("Docno"), QLatin1Char('\'') + docNo + QLatin1Char('\''));
        const Template t = Template::load(test::sourceDir() + QStringLiteral("/templates/sales_order.xml"));
        const Document doc = prepare(t, context);
        pdf = QDir(test::scratchDir(QStringLiteral("so"))).filePath(docNo + QStringLiteral(".PDF"));
        exportPdf(doc, pdf);
        return test::pdfText(pdf).split(u'\f', Qt::SkipEmptyParts);
    }

    // The company connection the report's queries run on.
    db::Connection& company() { return *m_company; }

    // What the host gave the report, gone: both connections closed, the
    // host datasets' queries too.
    void closeHostsData()
    {
        m_companyRow.close();
        m_userRow.close();
        m_company->close();
        m_config->close();
    }

    void reopenHostsData()
    {
        m_company->open();
        m_config->open();
        m_companyRow.open();
        m_userRow.open();
    }

    // The document prepared from rows read ahead on a thread of its own, as
    // the print dialog's worker prepares it, with the host's data gone.
    Document preparedOnAnotherThread(const Template& t)
    {
        const RowsReadAhead rows(t, context);
        closeHostsData();
        Document doc;
        std::exception_ptr failure;
        std::thread worker([&] {
            try {
                doc = prepare(t, rows.context(context.callback()));
            } catch (...) {
                failure = std::current_exception();
            }
        });
        worker.join();
        if (failure)
            std::rethrow_exception(failure);
        return doc;
    }

    // The texts of the first page of a template made of texts only, in order.
    QStringList firstPageTexts(const QString& xml)
    {
        return firstPageTexts(prepare(test::templateFromText(xml), context));
    }
    static QStringList firstPageTexts(const Document& doc)
    {
        QStringList texts;
        for (const PageItem& item : doc.pages.at(0).items)
            texts << std::get<TextItem>(item).text;
        return texts;
    }

    ReportContext context;
    QStringList calls;
    QString pdf;

private:
    std::unique_ptr<db::Connection> m_config, m_company;
    db::Query m_companyRow, m_userRow;
    QueryDataset m_companyDataset{m_companyRow}, m_userDataset{m_userRow};
};

TEST_F(SalesOrder, SixtyLinesMakeThreePagesNumberedOfThree)
{
    const QStringList pages = renderPages(QStringLiteral("SO6900002"));
    ASSERT_EQ(pages.size(), 3);
    EXPECT_EQ(test::pdfInfo(pdf, QStringLiteral("Pages")), QStringLiteral("3"));
    EXPECT_EQ(test::pdfInfo(pdf, QStringLiteral("Title")), QStringLiteral("ใบสั่งขาย SO6900002"));
    for (int p = 0; p < 3; ++p) {
        EXPECT_TRUE(pages[p].contains(QStringLiteral("บริษัท สยามมินิมาร์ท จำกัด"))) << p;
        EXPECT_TRUE(pages[p].contains(QStringLiteral("บริษัท ริมหาด รีสอร์ท แอนด์ สปา จำกัด"))) << p;
        EXPECT_TRUE(pages[p].contains(QStringLiteral("หน้า %1/3").arg(p + 1))) << pages[p].toStdString();
        EXPECT_TRUE(pages[p].contains(QStringLiteral("รายการสินค้า"))) << "column header on page " << p + 1;
        EXPECT_TRUE(pages[p].contains(QStringLiteral("วรรณา รักงาน"))) << "printed by";
    }
    // Line numbers 1 to 60 once each, in order, across the pages.
    const QString all = pages.join(u'\n');
    qsizetype at = 0;
    for (int line = 1; line <= 60; ++line) {
        const qsizetype found = all.indexOf(QRegularExpression(QStringLiteral("(^|\\n)%1 P0").arg(line)), at);
        ASSERT_GE(found, 0) << "line " << line;
        at = found + 1;
    }
    // The totals come once, after the last line.
    EXPECT_FALSE(pages[0].contains(QStringLiteral("จำนวนเงินทั้งสิ้น")));
    EXPECT_FALSE(pages[1].contains(QStringLiteral("จำนวนเงินทั้งสิ้น")));
    EXPECT_TRUE(pages[2].contains(QRegularExpression(QStringLiteral("จำนวนเงินทั้งสิ้น\\s+140,808.27\n"))))
        << pages[2].toStdString();
    EXPECT_TRUE(pages[2].contains(QStringLiteral("(") + kWords + QStringLiteral(")")));
    EXPECT_TRUE(pages[2].contains(QStringLiteral("รวม 60 รายการ")));
    EXPECT_EQ(calls, QStringList{QStringLiteral("TELL_REAL_THAI 140808.27 2")});
}

TEST_F(SalesOrder, ThreeLinesFitOnePage)
{
    const QStringList pages = renderPages(QStringLiteral("SO6900003"));
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("หน้า 1/1")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("SO6900003")));
    EXPECT_TRUE(pages[0].contains(QRegularExpression(QStringLiteral("จำนวนเงินทั้งสิ้น\\s+2,315.48\n"))))
        << pages[0].toStdString();
    EXPECT_TRUE(pages[0].contains(QStringLiteral("รวม 3 รายการ")));
}

TEST_F(SalesOrder, CancelledOrderPrintsNoLines)
{
    const QStringList pages = renderPages(QStringLiteral("SO6900004"));
    ASSERT_EQ(pages.size(), 1);
    EXPECT_FALSE(pages[0].contains(QStringLiteral("จำนวนเงินทั้งสิ้น")));
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(SalesOrder, FailingQueryFailsWithTheServersMessage)
{
    const QString xml = QStringLiteral(R"(<report version="1">
  <queries>
    <query name="Broken"><sql>select nosuchcolumn from sohd</sql></query>
  </queries>
  <masterData name="Rows" dataset="Broken" height="5"/>
</report>)");
    try {
        prepare(test::templateFromText(xml), context);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("test.xml:3:"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("query Broken: "))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("nosuchcolumn"))) << e.message().toStdString();
    }
}

TEST_F(SalesOrder, MasterChainComingBackIsAnError)
{
    const QString xml = QStringLiteral(R"(<report version="1"><queries>
  <query name="A" master="B"><sql>select 1 as x</sql></query>
  <query name="B" master="a"><sql>select 1 as x</sql></query>
</queries></report>)");
    try {
        prepare(test::templateFromText(xml), context);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("query A: its master chain comes back to itself")))
            << e.message().toStdString();
    }
}

TEST_F(SalesOrder, DetailQueryFollowsItsMastersRow)
{
    // Two orders as master rows, each with its own lines re-read by header id.
    const QString xml = QStringLiteral(R"(<report version="1">
  <queries>
    <query name="Orders"><sql>select id, sono from sohd where sono in (:a, :b) order by sono</sql>
      <param name="a" value="'SO6900001'"/><param name="b" value="'SO6900003'"/></query>
    <query name="Items" master="Orders"><sql>select sorecno from sodt where sohd = :hd order by sorecno</sql>
      <param name="hd" value='&lt;Orders."id">'/></query>
  </queries>
  <masterData name="Order" dataset="Orders" height="6">
    <text x="0" y="0" width="100" height="6">ORDER [&lt;Orders."sono">]</text>
    <detailData name="Item" dataset="Items" height="6">
      <text x="10" y="0" width="100" height="6">LINE [&lt;Items."sorecno">] OF [&lt;Orders."sono">]</text>
    </detailData>
  </masterData>
</report>)");
    EXPECT_EQ(firstPageTexts(xml),
              QStringList({"ORDER SO6900001", "LINE 1 OF SO6900001", "LINE 2 OF SO6900001", "LINE 3 OF SO6900001",
                           "LINE 4 OF SO6900001", "LINE 5 OF SO6900001", "LINE 6 OF SO6900001", "ORDER SO6900003",
                           "LINE 1 OF SO6900003", "LINE 2 OF SO6900003", "LINE 3 OF SO6900003"}));
}

TEST_F(SalesOrder, DetailQueryRunsOncePerMastersRow)
{
    // Each run of the detail numbers its rows from a sequence: a run repeated
    // for the same master row shows as numbers that go on where the first
    // run left off. The first master row is current both when its query has
    // run and when its band starts; the second differs. Rows read ahead for
    // a preparation on another thread are read once per master row too, and
    // the host's dataset is read from its copy.
    const QString xml = QStringLiteral(R"(<report version="1">
  <queries>
    <query name="Orders"><sql>select id, sono from sohd where sono in (:a, :b) order by sono</sql>
      <param name="a" value="'SO6900001'"/><param name="b" value="'SO6900003'"/></query>
    <query name="Items" master="Orders">
      <sql>select sorecno, nextval('detail_runs') as counted
           from (select sorecno from sodt where sohd = :hd order by sorecno limit 2) lines</sql>
      <param name="hd" value='&lt;Orders."id">'/></query>
  </queries>
  <masterData name="Order" dataset="Orders" height="6">
    <text x="0" y="0" width="100" height="6">[&lt;FrxUserName."code">] ORDER [&lt;Orders."sono">]</text>
    <detailData name="Item" dataset="Items" height="6">
      <text x="10" y="0" width="100" height="6">LINE [&lt;Items."sorecno">] COUNTED [&lt;Items."counted">]</text>
    </detailData>
  </masterData>
</report>)");
    for (const bool readAhead : {false, true}) {
        test::execSql(company(), QStringLiteral("drop sequence if exists detail_runs"));
        test::execSql(company(), QStringLiteral("create temporary sequence detail_runs"));
        const Template t = test::templateFromText(xml);
        const QStringList texts = firstPageTexts(readAhead ? preparedOnAnotherThread(t) : prepare(t, context));
        EXPECT_EQ(texts,
                  QStringList({"WANNA ORDER SO6900001", "LINE 1 COUNTED 1", "LINE 2 COUNTED 2", "WANNA ORDER SO6900003",
                               "LINE 1 COUNTED 3", "LINE 2 COUNTED 4"}))
            << (readAhead ? "read ahead" : "on the connection");
    }
}

// The print dialog reads a report's rows on the host's thread and prepares
// it on a worker that may touch neither the connection nor the host's
// datasets: the pages must be those of a preparation on the connection.
TEST_F(SalesOrder, PreparedFromRowsReadAheadOnAnotherThreadIsTheSameDocument)
{
    // The two preparations may fall in different minutes of the clock the
    // footer prints.
    const auto withoutPrintedAt = [](QStringList pages) {
        static const QRegularExpression printedAt(QStringLiteral("เมื่อ \\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d"));
        for (QString& page : pages)
            page.replace(printedAt, QStringLiteral("เมื่อ (printed at)"));
        return pages;
    };
    for (const QString& docNo : {QStringLiteral("SO6900002"), QStringLiteral("SO6900003")}) {
        const QStringList live = withoutPrintedAt(renderPages(docNo));
        calls.clear();
        const Template t = Template::load(test::sourceDir() + QStringLiteral("/templates/sales_order.xml"));
        const Document doc = preparedOnAnotherThread(t);
        const QString readAhead =
            QDir(test::scratchDir(QStringLiteral("so"))).filePath(docNo + QStringLiteral("-ahead.PDF"));
        exportPdf(doc, readAhead);
        EXPECT_EQ(withoutPrintedAt(test::pdfText(readAhead).split(u'\f', Qt::SkipEmptyParts)), live)
            << docNo.toStdString();
        EXPECT_EQ(calls.size(), 1) << "Tell_Real_Thai once, from the worker";
        reopenHostsData();
    }
}

// A value the server gives that equals nothing, not even itself, still finds
// the rows read for it.
TEST_F(SalesOrder, DetailParameterThatIsNotANumberFindsItsRowsReadAhead)
{
    const QString xml = QStringLiteral(R"(<report version="1">
  <queries>
    <query name="Readings"><sql>select 'NaN'::float8 as x</sql></query>
    <query name="Echo" master="Readings"><sql>select 'seen' as what where :p::float8 = 'NaN'::float8</sql>
      <param name="p" value='&lt;Readings."x">'/></query>
  </queries>
  <masterData name="Reading" dataset="Readings" height="6">
    <detailData name="Echoed" dataset="Echo" height="6">
      <text x="10" y="0" width="100" height="6">[&lt;Echo."what">]</text>
    </detailData>
  </masterData>
</report>)");
    EXPECT_EQ(firstPageTexts(preparedOnAnotherThread(test::templateFromText(xml))), QStringList{"seen"});
}

// Rows are read ahead for the parameters a detail's master rows give; a
// parameter that follows the layout instead cannot be answered from them.
TEST_F(SalesOrder, DetailParameterFollowingTheLayoutIsAnErrorWhenReadAhead)
{
    const QString xml = QStringLiteral(R"(<report version="1">
  <queries>
    <query name="Orders"><sql>select id from sohd where sono = 'SO6900001'</sql></query>
    <query name="Items" master="Orders"><sql>select :p::int as page</sql>
      <param name="p" value="Page#"/></query>
  </queries>
  <masterData name="Order" dataset="Orders" height="6">
    <detailData name="Item" dataset="Items" height="6">
      <text x="10" y="0" width="100" height="6">[&lt;Items."page">]</text>
    </detailData>
  </masterData>
</report>)");
    try {
        preparedOnAnotherThread(test::templateFromText(xml));
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("query Items: its parameters (p=1) were not those read")))
            << e.message().toStdString();
    }
}

} // namespace

#include "company_fixture.h"

#include "services/company/Fr_DM.h"
#include "services/db/db_error.h"
#include "services/db/query.h"

using namespace jrx::test;

namespace {

class DocumentNoTest : public CompanyTest {
protected:
    void SetUp() override
    {
        CompanyTest::SetUp();
        atEnd("delete from documentno where id between 9001 and 9099");
        atEnd("delete from docnoconvert where id between 9001 and 9099");
        exec(
            "insert into documentno (id, code, docyear, prefix, lastno, documentlength, autorun) values"
            " (9001, 'TSTA', 2026, 'A', 0, 12, 'Y'),"
            " (9002, 'TSTB', 2026, 'B', 0, 7, 'N'),"
            " (9003, 'TSTC', 2026, 'C', 0, 8, 'y'),"
            " (9004, 'TSTN', 2025, 'N25', 4, 6, 'Y'),"
            " (9005, 'TSTN', 2026, 'N26', 0, 6, 'Y'),"
            " (9006, 'TSTA', 2027, 'A', 0, 5, 'N')");
        exec("insert into docnoconvert (id, code, docyear, documentno) values (9001, 'TSTB', 2026, 9001)");
    }
};

TEST_F(DocumentNoTest, AConversionRowWinsOverTheCodesOwnSeriesAndKeepsDocNoAuto)
{
    startModule();
    for (bool before : {true, false}) {
        DM->DocNoAuto = before;
        EXPECT_EQ(DM->GetDocumentNoLength("TSTB"), 12);
        EXPECT_EQ(DM->DocNoAuto, before);
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(DocumentNoTest, TheCodesOwnSeriesSetsDocNoAutoFromAnExactY)
{
    startModule();
    DM->DocNoAuto = false;
    EXPECT_EQ(DM->GetDocumentNoLength("TSTA"), 12); // the running year's series, not 2027's
    EXPECT_TRUE(DM->DocNoAuto);
    EXPECT_EQ(DM->GetDocumentNoLength("TSTC"), 8); // autorun "y"
    EXPECT_FALSE(DM->DocNoAuto);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(DocumentNoTest, ACodeWithoutASeriesInTheRunningYearIsToldOnTwoLines)
{
    keepTable("config");
    exec("update config set runyear = 2010");
    startModule();
    DM->DocNoAuto = true;
    EXPECT_EQ(DM->GetDocumentNoLength("TSTA"), 0);
    EXPECT_EQ(boxes, std::vector<ShownBox>{plainBox(QStringLiteral("ไม่พบรหัสเอกสาร TSTA\rปี 2010"))});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].lines, 2); // the carriage return breaks the line as drawn
    EXPECT_FALSE(DM->DocNoAuto);
}

TEST_F(DocumentNoTest, NextDocNoNumbersInTheYearOfTheDocumentDate)
{
    startModule();
    EXPECT_EQ(DM->NextDocNo("TSTN", day(2025, 12, 31, 23, 59)), "N25005");
    EXPECT_EQ(DM->NextDocNo("TSTN", day(2026, 1, 1)), "N26001");
    EXPECT_EQ(DM->NextDocNo("TSTN", day(2026, 3, 1)), "N26002");
    EXPECT_EQ(scalar("select lastno from documentno where id = 9004").toInt(), 5);
    EXPECT_TRUE(DM->QNextDocNo->active());
}

TEST_F(DocumentNoTest, ACodeWithANulOrAHalfSurrogateNumbersNoSeries)
{
    startModule();
    for (const QString& code :
         {QStringLiteral("TSTN") + QChar(0) + QStringLiteral("zz"), QStringLiteral("TSTN") + QChar(0xDC00)}) {
        try {
            DM->NextDocNo(code, day(2026, 1, 1));
            ADD_FAILURE() << "numbered";
        } catch (const jrx::db::DbError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("parameter getdoccode:"))) << e.message().toStdString();
        }
    }
    EXPECT_EQ(scalar("select lastno from documentno where id = 9005").toInt(), 0);
}

TEST_F(DocumentNoTest, NextDocNoRaisesTheServersRefusal)
{
    startModule();
    EXPECT_THROW(DM->NextDocNo("NOSUCH", day(2026, 1, 1)), jrx::db::DbError);
    EXPECT_TRUE(boxes.empty());
}

} // namespace

// The company configuration and the user table as the configuration module
// reads them from the demo configuration database.
#include "services/config/Fr_DmConfig.h"
#include "services/config/config_test_support.h"
#include "services/db/db_error.h"
#include "services/db/query.h"

#include <gtest/gtest.h>

using namespace jrx::test;

namespace {

const QString ConfigDb = QStringLiteral("jrx_config_mkp");

// Company 91 has blanks around its address parts and an empty second line;
// the customer databases WEP and GUV both belong to it.
class CompanyConfig : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        removeExtraCompany();
        execSql(ConfigDb,
                "insert into company (id, code, namethai, address1, address2, address3, address4, zip, taxno) "
                "values (91, 'WEP', 'ร้านทดสอบหัวกระดาษ', '  12 ถนนหนึ่ง  ', null, ' ชั้น 3 ', "
                "' เชียงราย ', ' 57000 ', ' 0575550000091 ')");
        execSql(ConfigDb,
                "insert into databaselist (id, databasename, company) values (91, 'WEP', 91), (92, 'GUV', 91)");
        execSql(ConfigDb, "insert into companyconfig (company, pos1_sumdetail) values (91, null)");
    }
    static void TearDownTestSuite() { removeExtraCompany(); }

    static void removeExtraCompany()
    {
        execSql(ConfigDb, "delete from databaselist where id in (91, 92)");
        execSql(ConfigDb, "delete from companyconfig where company = 91");
        execSql(ConfigDb, "delete from company where id = 91");
    }

    WorkingFolder folder{QStringLiteral("company-config")};
    TDmConfig module;
};

TEST_F(CompanyConfig, LoadsTheListedCompanyIntoTheRunContext)
{
    ASSERT_TRUE(module.GetCompanyConfig("SHOP01"));
    EXPECT_EQ(module.CompanyId, 1);
    EXPECT_EQ(module.CurrentDatabase, "SHOP01");
    EXPECT_EQ(module.DatabaseDesc, "บริษัท สยามมินิมาร์ท จำกัด");
    EXPECT_EQ(module.HeaderLine1, "บริษัท สยามมินิมาร์ท จำกัด");
    EXPECT_EQ(module.HeaderLine2, "เลขที่ 123/45 ถนนสุขุมวิท แขวงคลองเตยเหนือ เขตวัฒนา");
    EXPECT_EQ(module.HeaderLine3, "กรุงเทพมหานคร 10110 เลขประจำตัวผู้เสียภาษี 0105561234567");
    EXPECT_EQ(module.PicturePath, "pictures/");
    EXPECT_EQ(module.DefaultWH, 1);
    EXPECT_EQ(module.Pos_WareHouse, 2);
    EXPECT_EQ(module.Pos_TaxCode, "V7");
    EXPECT_EQ(module.Pos_Price_IE, "I");
    EXPECT_EQ(module.Pos_PriceType, 1);
    EXPECT_TRUE(module.Pos_SumDetail);
    EXPECT_EQ(module.Pos_Comport, "COM1");
    EXPECT_FALSE(module.DatabaseWEPGUV);
    // The report dataset and the other readers find the company's row open.
    EXPECT_EQ(module.FrxCompanyConfig.name, "FrxCompanyConfig");
    ASSERT_EQ(module.FrxCompanyConfig.query, module.QCompanyConfig);
    EXPECT_EQ(module.QCompanyConfig->fieldAsText("nameeng"), "Siam Minimart Co., Ltd.");
    EXPECT_EQ(module.QCompany->fieldAsText("code"), "SMM");
    EXPECT_TRUE(module.QSoftware->active());
    EXPECT_EQ(module.QSoftware->recordCount(), 3);
}

TEST_F(CompanyConfig, HeadingLinesJoinTrimmedPartsAndKeepTheSeparators)
{
    ASSERT_TRUE(module.GetCompanyConfig("WEP"));
    EXPECT_EQ(module.HeaderLine2, "12 ถนนหนึ่ง  ชั้น 3");
    EXPECT_EQ(module.HeaderLine3, "เชียงราย 57000 เลขประจำตัวผู้เสียภาษี 0575550000091");
    EXPECT_FALSE(module.Pos_SumDetail); // NULL is no

    // Only a first address line: two blanks follow it.
    ASSERT_TRUE(module.GetCompanyConfig("shop02"));
    EXPECT_EQ(module.HeaderLine2, "99 หมู่ 1  ");
    EXPECT_EQ(module.HeaderLine3, " 11000 เลขประจำตัวผู้เสียภาษี 0994000000001");
    EXPECT_FALSE(module.Pos_SumDetail) << "a lower-case y is no";
}

TEST_F(CompanyConfig, WepAndGuvAreTheParticularCustomerDatabases)
{
    const struct {
        const char* name;
        bool particular;
    } cases[] = {{"WEP", true}, {"GUV", true}, {"SHOP01", false}};
    for (const auto& c : cases) {
        module.DatabaseWEPGUV = !c.particular;
        ASSERT_TRUE(module.GetCompanyConfig(c.name)) << c.name;
        EXPECT_EQ(module.DatabaseWEPGUV, c.particular) << c.name;
    }
}

TEST_F(CompanyConfig, AnUnlistedDatabaseIsToldAndReportsFalse)
{
    for (const char* name : {"SHOP02", "SHOP03", "NOSUCHDB"}) {
        BoxRecorder boxes;
        EXPECT_FALSE(module.GetCompanyConfig(name));
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Not Found Database : ") + name});
        EXPECT_EQ(boxes.boxes().value(0).title, "Information");
    }
    EXPECT_EQ(module.CurrentDatabase, QString());
}

TEST_F(CompanyConfig, GetUserNameTableReadsOneColumnAndLeavesFrxUserNameAlone)
{
    module.QUserName->close();
    module.QUserName->setParamInteger("UserId", 3);
    module.QUserName->open();
    ASSERT_EQ(module.FrxUserName.name, "FrxUserName");
    ASSERT_EQ(module.FrxUserName.query, module.QUserName);

    EXPECT_EQ(module.GetUserNameTable(7, "FullName"), "วรรณา รักงาน");
    EXPECT_EQ(module.GetUserNameTable(8, "EMAIL"), "john.smith@siamminimart.co.th");
    EXPECT_EQ(module.GetUserNameTable(404, "fullname"), QString());
    EXPECT_EQ(module.GetUserNameTable(404, "nosuchcolumn"), QString()) << "no row: the column is not looked at";
    try {
        module.GetUserNameTable(7, "nosuchcolumn");
        ADD_FAILURE() << "an unknown column must raise";
    } catch (const jrx::db::DbError& error) {
        EXPECT_TRUE(error.message().contains("nosuchcolumn", Qt::CaseInsensitive)) << error.message().toStdString();
    }

    // The report dataset still shows the current user.
    ASSERT_TRUE(module.QUserName->active());
    EXPECT_EQ(module.QUserName->fieldAsText("code"), "SOMCHAI");
}

} // namespace

// Menu rights, the user's profile and window captions from the demo
// configuration database.
#include "services/base/error.h"
#include "services/config/Fr_DmConfig.h"
#include "services/config/config_test_support.h"
#include "services/db/db_error.h"
#include "services/db/query.h"

#include <gtest/gtest.h>

#include <QScopeGuard>

using namespace jrx::test;

namespace {

struct Rights {
    QString userCode;
    bool access, add, modify, del;
    int salesmanId;
    QString fullName;
    bool thai, editSalePrice, quo, so, iv, po, tranWh, tranBranch;
};

Rights rightsOf(const TDmConfig& m)
{
    return {m.UserCode,   m.CanAccess,    m.CanAdd,   m.CanModify,     m.CanDelete,
            m.SalesmanId, m.UserFullName, m.ShowThai, m.EditSalePrice, m.CanAppQuo,
            m.CanAppSO,   m.CanAppIV,     m.CanAppPo, m.CanAppTranWh,  m.CanAppTranBranch};
}

void expectRights(const Rights& seen, const Rights& expected, const char* label)
{
    SCOPED_TRACE(label);
    EXPECT_EQ(seen.userCode, expected.userCode);
    EXPECT_EQ(seen.access, expected.access);
    EXPECT_EQ(seen.add, expected.add);
    EXPECT_EQ(seen.modify, expected.modify);
    EXPECT_EQ(seen.del, expected.del);
    EXPECT_EQ(seen.salesmanId, expected.salesmanId);
    EXPECT_EQ(seen.fullName, expected.fullName);
    EXPECT_EQ(seen.thai, expected.thai);
    EXPECT_EQ(seen.editSalePrice, expected.editSalePrice);
    EXPECT_EQ(seen.quo, expected.quo);
    EXPECT_EQ(seen.so, expected.so);
    EXPECT_EQ(seen.iv, expected.iv);
    EXPECT_EQ(seen.po, expected.po);
    EXPECT_EQ(seen.tranWh, expected.tranWh);
    EXPECT_EQ(seen.tranBranch, expected.tranBranch);
}

class ConnectedModule : public ::testing::Test {
protected:
    WorkingFolder folder{QStringLiteral("rights")};
    TDmConfig module;
};
using CheckRight = ConnectedModule;

TEST_F(CheckRight, LoadsRightsAndProfileWithPostgreSqlParameterNames)
{
    ASSERT_EQ(module.DatabaseType, "PGSQL");
    const struct {
        const char* label;
        int menu, user;
        Rights expected;
        bool thaiPrompts;
    } cases[] = {
        {"Thai sales manager",
         12,
         3,
         {"SOMCHAI", true, true, true, true, 1, "สมชาย ใจดี", true, true, true, true, false, false, true, false},
         true},
        {"lower-case y grants nothing",
         20,
         7,
         {"WANNA", true, false, false, false, 2, "วรรณา รักงาน", true, false, false, false, false, false, false, false},
         true},
        {"language 2 is English",
         12,
         8,
         {"JOHN", true, false, false, false, 3, "John Smith", false, true, true, true, true, false, false, false},
         false},
        {"no language is English",
         12,
         9,
         {"NIDA", false, false, false, false, 0, "นิดา พรหมมา", false, false, false, false, false, false, false, false},
         false},
        // The user's row gives the code and salesman though no right is granted.
        {"user without rights on the menu",
         999,
         3,
         {"SOMCHAI", false, false, false, false, 1, "สมชาย ใจดี", true, true, true, true, false, false, true, false},
         true},
        {"user without a row",
         12,
         404,
         {"", false, false, false, false, 0, "", false, false, false, false, false, false, false, false},
         false},
    };
    for (const auto& c : cases) {
        module.CheckRight(c.menu, c.user);
        expectRights(rightsOf(module), c.expected, c.label);
        EXPECT_EQ(module.MsgSave, c.thaiPrompts ? "จัดเก็บข้อมูล ?" : "Save Data ?") << c.label;
        EXPECT_EQ(module.MsgDel, c.thaiPrompts ? "ลบข้อมูล ?" : "Delete Data ?") << c.label;
        EXPECT_EQ(module.Hint_Exit, c.thaiPrompts ? "ออกจากโปรแกรม ?" : "Exit Program ?") << c.label;
        EXPECT_FALSE(module.QUser->active());
    }
}

TEST_F(CheckRight, SqlServerKindAsksForThePlainParameterNames)
{
    // This server declares getMenuid; a call made with the SQL Server names
    // is refused, naming the parameter it asked for.
    module.DatabaseType = "MSSQL";
    try {
        module.CheckRight(12, 3);
        ADD_FAILURE() << "the PostgreSQL procedure has no parameter MENUID";
    } catch (const jrx::db::DbError& error) {
        EXPECT_TRUE(error.message().contains("MENUID", Qt::CaseInsensitive)) << error.message().toStdString();
    }
    EXPECT_EQ(module.UserCode, QString());
}

TEST_F(CheckRight, SqlServerKindReadsEveryOutputByItsPlainName)
{
    // A procedure with SQL Server's names, found first on this session's
    // path; each output tells which inputs reached it.
    const auto run = [&](const QString& sql) {
        jrx::db::Query q;
        q.setConnection(module.PGDmConfig);
        q.setSql({sql});
        q.execSQL();
    };
    run("drop schema if exists sqlserver_names cascade");
    const auto dropSchema = qScopeGuard([&] { run("drop schema if exists sqlserver_names cascade"); });
    run("create schema sqlserver_names");
    run("create function sqlserver_names.menucaption(menuid integer, userid integer, out usercode varchar,"
        " out access_r varchar, out add_r varchar, out modify_r varchar, out delete_r varchar, out salesid integer)"
        " language sql as $$ select 'M' || menuid || 'U' || userid, 'Y', case when menuid = 12 then 'Y' else 'N' end,"
        " case when userid = 3 then 'Y' else 'N' end, 'Y', menuid * 100 + userid $$");
    run("set search_path to sqlserver_names, public");

    module.DatabaseType = "MSSQL";
    module.CheckRight(12, 3);
    EXPECT_EQ(module.UserCode, "M12U3");
    EXPECT_TRUE(module.CanAccess);
    EXPECT_TRUE(module.CanAdd);
    EXPECT_TRUE(module.CanModify);
    EXPECT_TRUE(module.CanDelete);
    EXPECT_EQ(module.SalesmanId, 1203);
    // The profile comes from the user's row as on PostgreSQL.
    EXPECT_EQ(module.UserFullName, QStringLiteral("สมชาย ใจดี"));

    module.CheckRight(20, 7);
    EXPECT_EQ(module.UserCode, "M20U7");
    EXPECT_FALSE(module.CanAdd);
    EXPECT_FALSE(module.CanModify);
    EXPECT_EQ(module.SalesmanId, 2007);
}

TEST_F(CheckRight, AnyOtherKindChangesNothing)
{
    module.DatabaseType = "pgsql";
    module.UserCode = "UNCHANGED";
    module.CanAccess = true;
    module.MsgSave = "as before";
    module.CheckRight(12, 3);
    EXPECT_EQ(module.UserCode, "UNCHANGED");
    EXPECT_TRUE(module.CanAccess);
    EXPECT_EQ(module.UserFullName, QString());
    EXPECT_EQ(module.MsgSave, "as before");
}

TEST(CheckRightWithoutConnection, RaisesAClearErrorAndTouchesNothing)
{
    WorkingFolder folder(QStringLiteral("rights-unconnected"));
    folder.write("Server.Dat", "127.0.0.1\n"); // nothing listens there
    TDmConfig* module = nullptr;
    {
        BoxRecorder boxes;
        module = new TDmConfig;
    }
    ASSERT_EQ(module->QUser, nullptr);
    module->UserCode = "UNCHANGED";
    try {
        module->CheckRight(12, 3);
        ADD_FAILURE() << "CheckRight must refuse without its query";
    } catch (const jrx::Error& error) {
        EXPECT_TRUE(error.message().contains("not connected")) << error.message().toStdString();
    }
    EXPECT_EQ(module->UserCode, "UNCHANGED");
    delete module;
}

class FormCaptionMenu : public ConnectedModule {
protected:
    static void SetUpTestSuite()
    {
        execSql("jrx_config_mkp", "delete from menu where id = 77");
        execSql("jrx_config_mkp", "insert into menu (id, description) values (77, '   สินค้า  คงคลัง   ')");
    }
    static void TearDownTestSuite() { execSql("jrx_config_mkp", "delete from menu where id = 77"); }
};

TEST_F(FormCaptionMenu, HasOneBlankEachSideOfTheTrimmedDescription)
{
    const struct {
        int menuId;
        const char* caption;
    } cases[] = {{77, " สินค้า  คงคลัง "}, {12, " ใบสั่งขาย "}, {4040, ""}, {0, ""}, {-3, ""}};
    for (const auto& c : cases) {
        module.MenuId = c.menuId;
        EXPECT_EQ(module.FormCaption(), QString::fromUtf8(c.caption)) << c.menuId;
    }
}

} // namespace

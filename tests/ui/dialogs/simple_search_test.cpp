#include "dialogs_fixture.h"

#include "services/company/Fr_DM.h"
#include "services/db/query.h"
#include "ui/dialogs/Fr_SimpleSearch.h"

#include "support/modal_driver.h"

#include <QAbstractItemModel>
#include <QLineEdit>
#include <QTableView>

namespace jrx::test {
namespace {

class SimpleSearchTest : public DialogsTest {
protected:
    void SetUp() override
    {
        DialogsTest::SetUp();
        startModules();
    }

    // Calls SimpleSearch, types `text` and searches, then lets `choose` close
    // the dialog. Returns SimpleSearch's result.
    bool search(const QString& caption, const QString& code, const QString& desc, const QString& filter,
                const QString& table, const QString& text, const std::function<void(QWidget*)>& choose)
    {
        bool result = false;
        driveModal([&] { result = DM->SimpleSearch(caption, code, desc, filter, table); },
                   [&](QWidget* dialog) {
                       title = dialog->windowTitle();
                       statement = FrSimpleSearch->QSearch->sql();
                       rowsBeforeSearch = FrSimpleSearch->GridSearch->model()->rowCount();
                       typeText(dialog, text);
                       pressKey(dialog, Qt::Key_Return);
                       shown.clear();
                       const QAbstractItemModel* grid = FrSimpleSearch->GridSearch->model();
                       for (int r = 0; r < grid->rowCount(); ++r)
                           shown << grid->index(r, 1).data().toString();
                       titles.clear();
                       for (int c = 0; c < grid->columnCount(); ++c)
                           titles << grid->headerData(c, Qt::Horizontal).toString();
                       choose(dialog);
                   });
        return result;
    }

    static void chooseFirst(QWidget* dialog)
    {
        pressKey(dialog, Qt::Key_Down);
        pressKey(dialog, Qt::Key_Return);
    }

    QString title;
    QStringList statement;
    int rowsBeforeSearch = -1;
    QStringList shown; // the code column of the rows listed
    QStringList titles;
};

TEST_F(SimpleSearchTest, BlankColumnsSearchDescriptionAndHandBackCode)
{
    EXPECT_TRUE(search(QString(), QStringLiteral(" "), QString(), QString(), QStringLiteral("Misc"),
                       QStringLiteral("ไปรษณีย์"), chooseFirst));
    EXPECT_EQ(statement,
              (QStringList{
                  QStringLiteral("Select Id, Description, Code From Misc Where (Description Like :GetCode) "),
                  QStringLiteral("Order By Description"),
              }));
    EXPECT_EQ(title, QStringLiteral("Search"));
    EXPECT_EQ(titles, (QStringList{QStringLiteral("รายละเอียด"), QStringLiteral("Code")}));
    EXPECT_EQ(shown, QStringList{QStringLiteral("T02")});
    EXPECT_EQ(FrSimpleSearch->SelectedCode, QStringLiteral("T02"));
    EXPECT_EQ(FrSimpleSearch->TargetField, QStringLiteral("Code"));
}

TEST_F(SimpleSearchTest, AFilterBecomesTheMiddleLine)
{
    EXPECT_TRUE(search(QStringLiteral("ค้นหาขนส่ง"), QStringLiteral("Code"), QStringLiteral("Description"),
                       QStringLiteral("GroupCode = 'TRANSPORT'"), QStringLiteral("Misc"), QString(), chooseFirst));
    EXPECT_EQ(statement,
              (QStringList{
                  QStringLiteral("Select Id, Description, Code From Misc Where (Description Like :GetCode) "),
                  QStringLiteral("And (GroupCode = 'TRANSPORT')"),
                  QStringLiteral("Order By Description"),
              }));
    EXPECT_EQ(title, QStringLiteral("ค้นหาขนส่ง"));
    // Sorted by description: "Kerry Express", "รถบริษัท", "ไปรษณีย์ไทย" in the server's order.
    const QVariant first = companyScalar(
        QStringLiteral("select code from misc where groupcode = 'TRANSPORT' order by description limit 1"));
    EXPECT_EQ(shown.size(), 3);
    EXPECT_EQ(shown.value(0), first.toString());
    EXPECT_EQ(FrSimpleSearch->SelectedCode, first.toString());
}

TEST_F(SimpleSearchTest, AnEmptySearchBoxListsEveryRowWithADescription)
{
    companySql(
        QStringLiteral("insert into misc (id, groupcode, code, description) values (990, 'TEST', 'NODESC', null)"));
    atEnd(QStringLiteral("shop01"), QStringLiteral("delete from misc where id = 990"));
    const int described =
        companyScalar(QStringLiteral("select count(*) from misc where description is not null")).toInt();
    search(QString(), QString(), QString(), QString(), QStringLiteral("Misc"), QString(),
           [](QWidget* dialog) { pressKey(dialog, Qt::Key_Escape); });
    EXPECT_EQ(shown.size(), described);
    EXPECT_FALSE(shown.contains(QStringLiteral("NODESC")));
}

struct PatternCase {
    QString typed;
    QStringList codes;
};

TEST_F(SimpleSearchTest, TheTypedTextIsALikePatternPassedAsAParameter)
{
    const PatternCase cases[] = {
        {QStringLiteral("ไปร%ไทย"), {QStringLiteral("T02")}}, // "%" matches any run
        {QStringLiteral("ภาค_หนือ"), {QStringLiteral("Z3")}}, // "_" any one character
        {QStringLiteral("KERRY"), {}}, // capitals; the server's Like keeps case
        {QStringLiteral("X') or (1=1"), {}}, // a value, never a piece of the statement
        {QStringLiteral("O'BRIEN"), {}},
    };
    for (const PatternCase& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        BoxCatcher boxes;
        EXPECT_FALSE(search(QString(), QString(), QString(), QString(), QStringLiteral("Misc"), c.typed,
                            [](QWidget* dialog) { pressKey(dialog, Qt::Key_Escape); }));
        EXPECT_EQ(shown, c.codes);
        EXPECT_TRUE(boxes.texts().isEmpty());
    }
}

TEST_F(SimpleSearchTest, CancellingGivesFalseAndAnEmptyCode)
{
    const std::function<void(QWidget*)> ways[] = {
        [](QWidget* dialog) { pressKey(dialog, Qt::Key_Escape); },
        [](QWidget* dialog) { clickButton(dialog, QStringLiteral("ยกเลิก")); },
        [](QWidget* dialog) { dialog->close(); },
    };
    for (const auto& cancel : ways) {
        EXPECT_FALSE(search(QString(), QString(), QString(), QString(), QStringLiteral("Misc"), QString(), cancel));
        EXPECT_TRUE(FrSimpleSearch->SelectedCode.isEmpty());
    }
}

TEST_F(SimpleSearchTest, ASecondCallReusesTheDialogForAnotherTable)
{
    search(QString(), QString(), QString(), QString(), QStringLiteral("Misc"), QStringLiteral("ไปรษณีย์"), chooseFirst);
    TFrSimpleSearch* first = FrSimpleSearch;

    EXPECT_TRUE(search(QStringLiteral("คลังสินค้า"), QStringLiteral("Code"), QStringLiteral("Name"), QString(),
                       QStringLiteral("Warehouse"), QStringLiteral("บางนา"), chooseFirst));
    EXPECT_EQ(FrSimpleSearch, first);
    EXPECT_EQ(rowsBeforeSearch, 0);
    EXPECT_EQ(title, QStringLiteral("คลังสินค้า"));
    EXPECT_EQ(statement.value(0), QStringLiteral("Select Id, Name, Code From Warehouse Where (Name Like :GetCode) "));
    EXPECT_EQ(shown, QStringList{QStringLiteral("WH02")});
    EXPECT_EQ(FrSimpleSearch->SelectedCode, QStringLiteral("WH02"));

    delete DM; // the dialog goes with the connection it searches
    DM = nullptr;
    EXPECT_EQ(FrSimpleSearch, nullptr);
}

TEST_F(SimpleSearchTest, AWrongTableIsReportedAndTheDialogStaysOpen)
{
    BoxCatcher boxes;
    bool stayedOpen = false;
    EXPECT_FALSE(search(QString(), QString(), QString(), QString(), QStringLiteral("NoSuchTable"), QString(),
                        [&](QWidget* dialog) {
                            stayedOpen = dialog->isVisible();
                            pressKey(dialog, Qt::Key_Escape);
                        }));
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts().at(0).contains(QStringLiteral("nosuchtable"), Qt::CaseInsensitive));
}

} // namespace
} // namespace jrx::test

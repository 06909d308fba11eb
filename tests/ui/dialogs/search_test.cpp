#include "dialogs_fixture.h"

#include "services/db/query.h"
#include "ui/dialogs/Fr_Search.h"
#include "ui/dialogs/query_table_model.h"

#include "support/modal_driver.h"

#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace jrx::test {
namespace {

const QString TwoCustomers =
    QStringLiteral("select * from (values ('A01', 'ร้านหนึ่ง'), ('B02', 'ร้านสอง')) as v(code, name)");

class SearchTest : public DialogsTest {
protected:
    void SetUp() override
    {
        DialogsTest::SetUp();
        startModules();
    }

    // A lookup over `statement`, searched by Enter in the search box.
    std::unique_ptr<TFrSearch> makeSearch(const QString& statement)
    {
        auto form = std::make_unique<TFrSearch>();
        form->QSearch->setSql({statement});
        TFrSearch* f = form.get();
        form->BtSearchOnClick = [f, this] {
            ++searches;
            f->OpenSearch();
        };
        return form;
    }

    int searches = 0;
};

struct DefaultsCase {
    QString caption;
    QString expectedTitle;
    QString target;
    QString handedBack; // of the first row
};

TEST_F(SearchTest, BlankCaptionAndTargetFallBackToTheirDefaults)
{
    const DefaultsCase cases[] = {
        {QString(), QStringLiteral("ค้นหา"), QString(), QStringLiteral("A01")},
        {QStringLiteral("   "), QStringLiteral("ค้นหา"), QStringLiteral("name"), QStringLiteral("ร้านหนึ่ง")},
        {QStringLiteral("หาลูกค้า"), QStringLiteral("หาลูกค้า"), QStringLiteral("  "), QStringLiteral("A01")},
    };
    for (const DefaultsCase& c : cases) {
        SCOPED_TRACE(c.expectedTitle.toStdString() + " / " + c.target.toStdString());
        auto form = makeSearch(TwoCustomers);
        form->CaptionSearch = c.caption;
        form->TargetField = c.target;
        QString title;
        int result = -1;
        driveModal([&] { result = form->exec(); },
                   [&](QWidget* dialog) {
                       title = dialog->windowTitle();
                       pressKey(dialog, Qt::Key_Return); // search
                       pressKey(dialog, Qt::Key_Down); // to the grid
                       pressKey(dialog, Qt::Key_Return); // choose
                   });
        EXPECT_EQ(title, c.expectedTitle);
        EXPECT_EQ(result, QDialog::Accepted);
        EXPECT_EQ(form->SelectedCode, c.handedBack);
    }
}

TEST_F(SearchTest, EnterSearchesFromTheSearchBoxAndChoosesFromTheGrid)
{
    auto form = makeSearch(TwoCustomers);
    int result = -1;
    driveModal([&] { result = form->exec(); },
               [&](QWidget* dialog) {
                   EXPECT_EQ(dialog->focusWidget(), form->EdCode);
                   pressKey(dialog, Qt::Key_Return);
                   EXPECT_EQ(searches, 1);
                   EXPECT_TRUE(dialog->isVisible());
                   EXPECT_EQ(form->GridSearch->model()->rowCount(), 2);

                   pressKey(dialog, Qt::Key_Down);
                   EXPECT_EQ(dialog->focusWidget(), form->GridSearch);
                   pressKey(dialog, Qt::Key_Down); // the grid's own key: the next row
                   EXPECT_EQ(form->QSearch->fieldAsText(QStringLiteral("code")), QStringLiteral("B02"));
                   pressKey(dialog, Qt::Key_Return);
               });
    EXPECT_EQ(searches, 1);
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(form->SelectedCode, QStringLiteral("B02"));
}

// A descendant may name its controls as it likes; the keys act on the
// controls themselves.
TEST_F(SearchTest, EnterAndDownFollowTheControlsWhateverTheirNames)
{
    const struct {
        const char* grid;
        const char* searchBox;
    } cases[] = {
        {"GridCustomers", "EdCode"},
        {"GridSearch", "EdCustomerName"},
        {"gridCustomers", "edCustomerName"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.grid) + " / " + c.searchBox);
        auto form = makeSearch(TwoCustomers);
        form->GridSearch->setObjectName(QLatin1String(c.grid));
        form->EdCode->setObjectName(QLatin1String(c.searchBox));
        searches = 0;
        int result = -1;
        driveModal([&] { result = form->exec(); },
                   [&](QWidget* dialog) {
                       pressKey(dialog, Qt::Key_Return);
                       pressKey(dialog, Qt::Key_Down);
                       EXPECT_EQ(dialog->focusWidget(), form->GridSearch);
                       pressKey(dialog, Qt::Key_Down); // the grid's own key: the next row
                       pressKey(dialog, Qt::Key_Return);
                   });
        EXPECT_EQ(searches, 1);
        EXPECT_EQ(result, QDialog::Accepted);
        EXPECT_EQ(form->SelectedCode, QStringLiteral("B02"));
    }
}

TEST_F(SearchTest, EscapeCancelsFromEitherControl)
{
    for (const bool fromGrid : {false, true}) {
        SCOPED_TRACE(fromGrid ? "grid" : "search box");
        auto form = makeSearch(TwoCustomers);
        int result = -1;
        driveModal([&] { result = form->exec(); },
                   [&](QWidget* dialog) {
                       pressKey(dialog, Qt::Key_Return);
                       if (fromGrid)
                           pressKey(dialog, Qt::Key_Down);
                       pressKey(dialog, Qt::Key_Escape);
                   });
        EXPECT_EQ(result, QDialog::Rejected);
        EXPECT_TRUE(form->SelectedCode.isEmpty());
    }
}

TEST_F(SearchTest, ACancelledDocumentIsRefusedAndTheDialogStaysOpen)
{
    auto form = makeSearch(QStringLiteral("select * from (values ('A01', 'Y'), ('B02', 'N')) as v(code, DelFlag)"));
    BoxCatcher boxes;
    int result = -1;
    driveModal([&] { result = form->exec(); },
               [&](QWidget* dialog) {
                   pressKey(dialog, Qt::Key_Return);
                   pressKey(dialog, Qt::Key_Down);
                   pressKey(dialog, Qt::Key_Return); // A01, cancelled
                   EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("เอกสารถูกยกเลิกแล้ว")});
                   EXPECT_TRUE(dialog->isVisible());
                   EXPECT_TRUE(form->SelectedCode.isEmpty());
                   pressKey(dialog, Qt::Key_Down);
                   pressKey(dialog, Qt::Key_Return); // B02
               });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(form->SelectedCode, QStringLiteral("B02"));
}

TEST_F(SearchTest, TheSameRowWithoutTheCancelledFlagIsHandedBack)
{
    const QString statements[] = {
        QStringLiteral("select 'A01' as code, 'N' as delflag"),
        QStringLiteral("select 'A01' as code, 'y' as delflag"),
        QStringLiteral("select 'A01' as code"),
    };
    for (const QString& statement : statements) {
        SCOPED_TRACE(statement.toStdString());
        auto form = makeSearch(statement);
        BoxCatcher boxes;
        int result = -1;
        driveModal([&] { result = form->exec(); },
                   [&](QWidget* dialog) {
                       pressKey(dialog, Qt::Key_Return);
                       clickButton(dialog, QStringLiteral("เลือก"));
                   });
        EXPECT_TRUE(boxes.texts().isEmpty());
        EXPECT_EQ(result, QDialog::Accepted);
        EXPECT_EQ(form->SelectedCode, QStringLiteral("A01"));
    }
}

TEST_F(SearchTest, ATitleClickSortsTheRowsAndTheRowShownFirstIsChosen)
{
    auto form =
        makeSearch(QStringLiteral("select * from (values ('C03', 3), ('A01', 10), ('B02', 2)) as v(code, amount)"));
    int result = -1;
    driveModal([&] { result = form->exec(); },
               [&](QWidget* dialog) {
                   pressKey(dialog, Qt::Key_Return);
                   const QAbstractItemModel* grid = form->GridSearch->model();
                   EXPECT_EQ(grid->index(0, 0).data().toString(), QStringLiteral("C03")) << "the statement's order";
                   QHeaderView* titles = form->GridSearch->horizontalHeader();
                   const QPoint amountTitle(titles->sectionViewportPosition(1) + 5, titles->height() / 2);
                   QTest::mouseClick(titles->viewport(), Qt::LeftButton, Qt::NoModifier, amountTitle);
                   // Numbers sort as numbers: 2, 3, 10.
                   EXPECT_EQ(grid->index(0, 0).data().toString(), QStringLiteral("B02"));
                   EXPECT_EQ(grid->index(2, 0).data().toString(), QStringLiteral("A01"));
                   form->GridSearch->setFocus();
                   form->GridSearch->setCurrentIndex(grid->index(0, 0));
                   pressKey(dialog, Qt::Key_Return);
               });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(form->SelectedCode, QStringLiteral("B02"));
}

TEST_F(SearchTest, ATargetFieldTheResultLacksIsReportedAndNothingIsChosen)
{
    auto form = makeSearch(TwoCustomers);
    form->TargetField = QStringLiteral("nosuchcolumn");
    BoxCatcher boxes;
    int result = -1;
    driveModal([&] { result = form->exec(); },
               [&](QWidget* dialog) {
                   pressKey(dialog, Qt::Key_Return);
                   clickButton(dialog, QStringLiteral("เลือก"));
                   EXPECT_TRUE(dialog->isVisible());
                   pressKey(dialog, Qt::Key_Escape);
               });
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts().at(0).contains(QStringLiteral("nosuchcolumn")));
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(form->SelectedCode.isEmpty());
}

void doubleClickGrid(TFrSearch& form)
{
    QTest::mouseDClick(form.GridSearch->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
}

TEST_F(SearchTest, DoubleClickBeforeAnySearchDoesNothing)
{
    auto form = makeSearch(TwoCustomers);
    int result = -1;
    driveModal([&] { result = form->exec(); },
               [&](QWidget* dialog) {
                   doubleClickGrid(*form);
                   EXPECT_TRUE(dialog->isVisible());
                   pressKey(dialog, Qt::Key_Escape);
               });
    EXPECT_EQ(result, QDialog::Rejected);
}

TEST_F(SearchTest, ChoosingFromAnEmptyResultClosesAsCancelled)
{
    const std::function<void(TFrSearch&, QWidget*)> ways[] = {
        [](TFrSearch&, QWidget* dialog) { clickButton(dialog, QStringLiteral("เลือก")); },
        [](TFrSearch& form, QWidget* dialog) {
            form.GridSearch->setFocus();
            pressKey(dialog, Qt::Key_Return);
        },
        [](TFrSearch& form, QWidget*) { doubleClickGrid(form); },
    };
    for (const auto& choose : ways) {
        auto form = makeSearch(QStringLiteral("select 'A01' as code where false"));
        int result = -1;
        driveModal([&] { result = form->exec(); },
                   [&](QWidget* dialog) {
                       pressKey(dialog, Qt::Key_Return);
                       ASSERT_TRUE(form->QSearch->active());
                       choose(*form, dialog);
                   });
        EXPECT_EQ(result, QDialog::Rejected);
        EXPECT_TRUE(form->SelectedCode.isEmpty());
    }
}

constexpr int Red = 8421631;
constexpr int Blue = 16755370;

struct ColourCase {
    const char* row; // delflag, clear, active as SQL values
    std::optional<int> colour;
};

TEST_F(SearchTest, RowColoursFollowTheFlagsWithTheLaterRuleWinning)
{
    const ColourCase cases[] = {
        {"'N', 'N', 'Y'", std::nullopt}, {"'Y', 'N', 'Y'", Red},  {"'Y', 'Y', 'Y'", Blue},
        {"'Y', 'Y', 'N'", Red},          {"'N', 'Y', 'Y'", Blue}, {"'N', 'N', 'y'", Red},
        {"'N', 'N', ''", Red},           {"'N', 'N', null", Red}, {"'y', 'y', 'Y'", std::nullopt},
    };
    QStringList rows;
    for (int i = 0; i < int(std::size(cases)); ++i)
        rows << QStringLiteral("('R%1', %2)").arg(i).arg(QLatin1String(cases[i].row));
    auto form = makeSearch(QStringLiteral("select * from (values %1) as v(code, delflag, clear, active)")
                               .arg(rows.join(QStringLiteral(", "))));
    form->OpenSearch();
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].row);
        EXPECT_EQ(form->GridSearchCalcCellColors(i), cases[i].colour);
    }
}

TEST_F(SearchTest, RowsWithoutFlagColumnsKeepTheirColours)
{
    auto form = makeSearch(QStringLiteral("select 'A01' as code, 'Y' as deleted"));
    EXPECT_EQ(form->GridSearchCalcCellColors(0), std::nullopt); // nothing open yet
    form->OpenSearch();
    EXPECT_EQ(form->GridSearchCalcCellColors(0), std::nullopt);
}

// How far apart two colours are, channel by channel.
int distance(QColor a, QColor b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

TEST_F(SearchTest, TheGridPaintsTheColourBehindOtherRowsAndIntoTheSelectedRowsText)
{
    auto form = makeSearch(QStringLiteral(
        "select * from (values ('WWWWWWWW', 'Y'), ('WWWWWWWW', 'Y'), ('WWWWWWWW', 'N')) as v(code, delflag)"));
    QFont big = form->GridSearch->font();
    big.setPixelSize(22);
    big.setBold(true);
    form->GridSearch->setFont(big);
    form->show();
    form->OpenSearch(); // the first row is the selected one
    form->GridSearch->resizeRowsToContents();
    const QImage image = form->GridSearch->viewport()->grab().toImage();
    const QColor red(255, 128, 128);

    const QRect second = form->GridSearch->visualRect(form->GridSearch->model()->index(1, 1));
    EXPECT_EQ(QColor(image.pixel(second.center())), red) << "background of a cancelled row";
    const QRect third = form->GridSearch->visualRect(form->GridSearch->model()->index(2, 1));
    EXPECT_GT(distance(image.pixel(third.center()), red), 60) << "a live row keeps its colour";

    const QRect selected = form->GridSearch->visualRect(form->GridSearch->model()->index(0, 0));
    const QColor highlight = form->GridSearch->palette().color(QPalette::Active, QPalette::Highlight);
    EXPECT_EQ(QColor(image.pixel(selected.left() + 1, selected.center().y())), highlight);
    bool redText = false;
    for (int x = selected.left(); x <= selected.right() && !redText; ++x)
        for (int y = selected.top(); y <= selected.bottom() && !redText; ++y)
            redText = distance(image.pixel(x, y), red) < 12;
    EXPECT_TRUE(redText) << "text of the selected cancelled row";
    form->hide();
}

TEST_F(SearchTest, FadesInInThirteenTicksAtTheFirstShowingOnly)
{
    auto form = makeSearch(TwoCustomers);
    QList<int> levels;
    QObject::connect(form->TimerAlphaBlend, &QTimer::timeout, [&] { levels << form->AlphaBlendValue; });
    EXPECT_EQ(form->windowOpacity(), 0.0);

    driveModal([&] { form->exec(); },
               [&](QWidget* dialog) {
                   QTRY_VERIFY_WITH_TIMEOUT(!form->AlphaBlend, 5000);
                   pressKey(dialog, Qt::Key_Escape);
               });
    EXPECT_EQ(levels, (QList<int>{20, 40, 60, 80, 100, 120, 140, 160, 180, 200, 220, 240, 255}));
    EXPECT_FALSE(form->TimerAlphaBlend->isActive());
    EXPECT_EQ(form->windowOpacity(), 1.0);

    levels.clear();
    driveModal([&] { form->exec(); },
               [&](QWidget* dialog) {
                   EXPECT_FALSE(form->TimerAlphaBlend->isActive());
                   EXPECT_EQ(form->windowOpacity(), 1.0);
                   pressKey(dialog, Qt::Key_Escape);
               });
    EXPECT_TRUE(levels.isEmpty());
}

TEST_F(SearchTest, StatusBarOfTheSixHundredPixelFormHasItsFivePanels)
{
    EXPECT_EQ(TFrSearch::statusTextPanelWidth(600), 263);
    auto form = makeSearch(TwoCustomers);
    driveModal([&] { form->exec(); },
               [&](QWidget* dialog) {
                   EXPECT_EQ(dialog->size(), QSize(594, 368));
                   const int widths[] = {263, 263, 30, 35};
                   for (int i = 0; i < 4; ++i)
                       EXPECT_EQ(form->statusPanel(i)->width(), widths[i]) << "panel " << i;
                   EXPECT_EQ(form->statusPanel(2)->alignment(), Qt::AlignCenter);
                   EXPECT_NE(form->statusPanel(4), nullptr);
                   EXPECT_EQ(form->fcStatusBar1->height(), 20);
                   pressKey(dialog, Qt::Key_Escape);
               });
}

TEST_F(SearchTest, TheSearchBoxTakesCapitalsAndIsClearedAtEachShowing)
{
    auto form = makeSearch(TwoCustomers);
    for (int showing = 0; showing < 2; ++showing) {
        driveModal([&] { form->exec(); },
                   [&](QWidget* dialog) {
                       EXPECT_TRUE(form->EdCode->text().isEmpty());
                       EXPECT_FALSE(form->QSearch->active());
                       EXPECT_EQ(form->GridSearch->model()->rowCount(), 0);
                       typeText(dialog, QStringLiteral("abc ร้าน"));
                       EXPECT_EQ(form->EdCode->text(), QStringLiteral("ABC ร้าน"));
                       pressKey(dialog, Qt::Key_Return);
                       pressKey(dialog, Qt::Key_Escape);
                   });
    }
}

} // namespace
} // namespace jrx::test

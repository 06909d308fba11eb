#include "company_fixture.h"

#include "services/JRXLib.h"

#include "services/company/Fr_DM.h"
#include "services/db/query.h"

using namespace jrx::test;

namespace {

// Product 9201 with its stock unit 9201 (list price 9 at type 1) and a pack
// 9202 (list price 100 at type 1); product 9203 with unit 9203 (list price
// 100, price type 19 at 80). Customers: 9201 at price level 3 (no price
// there), 9202 at level 4 (95 for the pack), 9203 at level 5 (none), 9204 at
// level 6 (-5 for the pack). Promotions of the pack at type 1, 1 to 10
// December 2030: for every customer at 90 (5), for customer 9201 at 85 (7)
// and, newer and stored after it, at 84 (8.5).
class PriceTest : public CompanyTest {
protected:
    void SetUp() override
    {
        CompanyTest::SetUp();
        atEnd("delete from product where id between 9201 and 9299");
        atEnd("delete from productunits where id between 9201 and 9299");
        atEnd("delete from productprice where id between 9201 and 9299");
        atEnd("delete from customer where id between 9201 and 9299");
        atEnd("delete from promotion_dt where id between 9201 and 9299");
        exec("insert into product (id, code) values (9201, 'T9201'), (9203, 'T9203')");
        exec(
            "insert into productunits (id, product, unitname, fraction, stockunitflag) values"
            " (9201, 9201, 'ชิ้น', 1, 'Y'), (9202, 9201, 'แพ็ค', 12, 'N'), (9203, 9203, 'ชิ้น', 1, 'Y')");
        exec(
            "insert into productprice (id, product, productunits, pricetype, price) values"
            " (9201, 9201, 9201, 1, 9), (9202, 9201, 9202, 1, 100), (9203, 9201, 9202, 4, 95),"
            " (9204, 9203, 9203, 1, 100), (9205, 9203, 9203, 19, 80), (9206, 9201, 9202, 6, -5)");
        exec(
            "insert into customer (id, code, pricelevel) values"
            " (9201, 'T9201', 3), (9202, 'T9202', 4), (9203, 'T9203', 5), (9204, 'T9204', 6)");
        exec(
            "insert into promotion_dt (id, product, productunits, pricetype, customer, startdate, stopdate, price,"
            " discpercent) values"
            " (9201, 9201, 9202, 1, 0, '2030-12-01', '2030-12-10', 90, 5),"
            " (9202, 9201, 9202, 1, 9201, '2030-12-01', '2030-12-10', 85, 7),"
            " (9203, 9201, 9202, 1, 9201, '2030-12-01', '2030-12-10', 84, 8.5)");
    }
};

struct PriceCase {
    const char* what;
    int customer;
    int product;
    int unit;
    int priceType;
    QDateTime date;
    long double price;
    const char* disc;
};

const QDateTime kInPromotion(QDate(2030, 12, 5), QTime(10, 0));
const QDateTime kNoPromotion(QDate(2030, 11, 5), QTime(10, 0));

TEST_F(PriceTest, ThePrecedenceOfCustomerPricePromotionsAndListPrice)
{
    startModule();
    const PriceCase cases[] = {
        {"no price anywhere, no customer", 0, 9201, 9202, 7, kNoPromotion, 0, ""},
        {"list price; the level and type 19 have none", 9201, 9201, 9202, 1, kNoPromotion, 100, ""},
        {"the customer's level price beats promotions", 9202, 9201, 9202, 1, kInPromotion, 95, "5"},
        {"a promotion for every customer", 9203, 9201, 9202, 1, kInPromotion, 90, "5"},
        {"a negative level price keeps the promotion", 9204, 9201, 9202, 1, kInPromotion, 90, "5"},
        {"a negative level price keeps the list price", 9204, 9201, 9202, 1, kNoPromotion, 100, ""},
        {"a customer that does not exist keeps the price, not the text", 999999, 9201, 9202, 1, kInPromotion, 90, ""},
        {"the customer's own promotion, newest id first", 9201, 9201, 9202, 1, kInPromotion, 84, "8.5"},
        {"a promotion applies on its stop day until 23:59", 9203, 9201, 9202, 1,
         QDateTime(QDate(2030, 12, 10), QTime(23, 59)), 90, "5"},
        {"and not the day after", 9203, 9201, 9202, 1, QDateTime(QDate(2030, 12, 11), QTime(0, 0)), 100, ""},
        {"price type 19 when the level has none", 9203, 9203, 9203, 1, kNoPromotion, 80, ""},
    };
    for (const PriceCase& c : cases) {
        DM->PriceQnty = 5;
        DM->PriceDisc = "stale";
        EXPECT_EQ(DM->GetPrice(c.customer, c.product, c.unit, c.priceType, jrx::TDateTime::fromDateTime(c.date)),
                  c.price)
            << c.what;
        EXPECT_EQ(DM->PriceDisc, QString::fromUtf8(c.disc)) << c.what;
        EXPECT_EQ(DM->PriceQnty, 0) << c.what;
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PriceTest, TheStockUnitPriceNeedsAllThreeSwitches)
{
    keepTable("config");
    const struct {
        int searchProductNo;
        const char* displayFraction;
        bool calculateFrac;
        long double price; // 9: the stock unit's own price, not converted by the pack's fraction
    } cases[] = {
        {2, "Y", true, 9}, {1, "Y", true, 100}, {2, "N", true, 100}, {2, "y", true, 100}, {2, "Y", false, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.searchProductNo << " " << c.displayFraction << " " << c.calculateFrac);
        exec(QStringLiteral("update config set searchproductno = %1, displayfraction = '%2'")
                 .arg(c.searchProductNo)
                 .arg(QLatin1String(c.displayFraction)));
        startModule();
        DM->CalculateFrac = c.calculateFrac;
        EXPECT_EQ(DM->GetPrice(9201, 9201, 9202, 1, jrx::TDateTime::fromDateTime(kNoPromotion)), c.price);
        JRXLibClose();
    }
}

TEST_F(PriceTest, GetTaxRateReadsTheRowById)
{
    startModule();
    EXPECT_EQ(DM->GetTaxRate(1), 7);
    EXPECT_EQ(DM->GetTaxRate(2), 0);
    EXPECT_EQ(DM->GetTaxRate(999999), 0);
    EXPECT_FALSE(DM->QTaxrate->active());
}

} // namespace

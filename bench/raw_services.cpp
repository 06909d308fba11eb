// The company module's services reduced to the statements they send, each a
// prepared statement on one connection: the floor our services are held to.
//
//   bench-raw-services --server DIR --port 5432 --database DB --service NAME --calls N
//                      --customer ID --product ID --unit ID --pricetype ID --date YYYY-MM-DD
//                      --tax ID --doccode CODE --branch CODE --warehouse ID --quantity Q

#include "args.h"
#include "loop_timer.h"
#include "raw_pg.h"

#include <cstdlib>
#include <functional>
#include <map>
#include <string>

using jrx::bench::Args;
using jrx::bench::firstValue;
using jrx::bench::RawConnection;
using jrx::bench::Result;

namespace {

const char* const productPriceSql =
    "select price \n"
    "from productprice \n"
    "where (product = $1) and (productunits = $2) and (pricetype = $3) ";
// Where several promotions cover the date, the highest id comes first, and getPrice reads only the
// first row.
const char* const promotionSql =
    "select price,discpercent \n"
    "from promotion_dt \n"
    "where product=$1 and productunits=$2 and pricetype=$3 and customer=$4 \n"
    "           and ($5 between startdate and stopdate) \n"
    "order by id desc ";
// The price of the customer's own level comes first; when that is null or absent, price type 19 is
// used. With neither, the column is null, which number() turns into 0. The unquoted alias Price
// folds to lower case, so it is read as "price".
const char* const customerPriceSql =
    "select C.Id Customer, \n"
    "       coalesce((Select Pc.price From ProductPrice Pc Where PriceType = C.PriceLevel And Pc.ProductUnits = $1), \n"
    "               (Select Pc.price From ProductPrice Pc Where PriceType = 19 And Pc.ProductUnits = $1)) Price \n"
    "from Customer C \n"
    "Where C.Id = $2 ";
const char* const taxRateSql = "Select Id, Code, Rate \nFrom Tax \nWhere (Id = $1)";
const char* const nextDocNoSql = "select newdocumentno ($1, $2)newdocno";
const char* const periodsSql = "select *  \nfrom accountperiod \norder by accountyear desc ";
// The key is a product unit, not a product: the outer query finds the product through
// ProductUnits, so an unknown unit gives no row.
const char* const productSql =
    "Select Id, (Select Barcode From ProductUnits Where Id = $1) Barcode,\n"
    "       (Select UnitName From ProductUnits Where Id = $1) UnitName,\n"
    "       (Select Fraction From ProductUnits Where Id = $1) Fraction,\n"
    "       Negative\n"
    "From Product\n"
    "Where Id = (Select Product From ProductUnits Where Id = $1)";
// Adds up the periods of one year up to and including $6. Without matching rows Sum still returns
// one row holding null, which is read as 0.
const char* const balanceSql =
    "Select Sum(Quantity) OnHand\n"
    "From ProductOnHand\n"
    "Where (BranchCode = $1) And(Warehouse = $2)\n"
    "      And(Product = $3) And(ProductUnits = $4)\n"
    "      And(BalanceYear = $5) And(PeriodNo <= $6)";
const char* const postSql = "select update_productonhand($1, $2, $3, $4, $5)";
// A posting is one transaction whose check and post hold the line's stock key,
// as the library's is: that is the wire's minimum for a posting no other till
// can slip between.
const char* const stockLockSql = "select pg_advisory_xact_lock(hashtextextended($1, 0))";

// Empty text, which is what firstValue gives for a null or a missing row, counts as 0.
double number(const std::string& text)
{
    return text.empty() ? 0.0 : std::strtod(text.c_str(), nullptr);
}

// Ids and dates stay text because they are only passed on as parameters; quantity is a number
// because postLine multiplies it by the unit's fraction.
struct Fixture {
    std::string customer, product, unit, priceType, date, tax, docCode, docYear, branch, warehouse;
    double quantity = 0;
};

// The price chain of the company module: list price, promotion of the
// customer, promotion of everyone, customer price level.
double getPrice(RawConnection& db, const Fixture& f)
{
    double price = number(firstValue(db.run("product_price", {f.product, f.unit, f.priceType}), "price"));
    Result promotion = db.run("promotion", {f.product, f.unit, f.priceType, f.customer, f.date});
    // The second query runs only when the customer has no promotion of their own, so that case
    // costs one more round trip.
    if (PQntuples(promotion.get()) == 0)
        promotion = db.run("promotion", {f.product, f.unit, f.priceType, "0", f.date});
    // A promotion replaces the list price without comparing the two.
    if (PQntuples(promotion.get()) > 0)
        price = number(firstValue(promotion, "price"));
    const double customerPrice = number(firstValue(db.run("customer_price", {f.unit, f.customer}), "price"));
    // A customer price above 0 wins even over a lower promotion. With list price 100, promotion 90
    // and customer price 95 the result is 95; with customer price 0 it is 90.
    return customerPrice > 0 ? customerPrice : price;
}

// The periods are read once, as the module keeps its query open; each call
// then only walks the rows.
class PeriodLock {
public:
    // The "periods" statement must already be prepared on db. Column numbers are looked up once
    // here, with month 1 at index 0, so canModify needs no lookup by name.
    explicit PeriodLock(RawConnection& db) : m_rows(db.run("periods", {}))
    {
        for (int i = 1; i <= 12; ++i) {
            const std::string n = std::to_string(i);
            m_start[i - 1] = PQfnumber(m_rows.get(), ("start" + n).c_str());
            m_stop[i - 1] = PQfnumber(m_rows.get(), ("stop" + n).c_str());
            m_lock[i - 1] = PQfnumber(m_rows.get(), ("lock" + n).c_str());
        }
    }

    bool canModify(const std::string& day) const
    {
        // Bounds are compared as text, which follows time order only while the server writes them
        // as YYYY-MM-DD HH:MM:SS. The day 2024-03-15 becomes "2024-03-15 00:00:00" and falls
        // between "2024-03-01 00:00:00" and "2024-03-31 00:00:00".
        const std::string midnight = day + " 00:00:00";
        for (int row = 0; row < PQntuples(m_rows.get()); ++row)
            for (int i = 0; i < 12; ++i)
                if (value(row, m_start[i]) <= midnight && midnight <= value(row, m_stop[i]))
                    return value(row, m_lock[i]) != "Y";
        // A day outside every period may be modified.
        return true;
    }

private:
    std::string value(int row, int column) const
    {
        return PQgetisnull(m_rows.get(), row, column) ? std::string() : PQgetvalue(m_rows.get(), row, column);
    }
    Result m_rows;
    int m_start[12] = {}, m_stop[12] = {}, m_lock[12] = {};
};

// One document line: refused when a product that may not go negative would
// fall below zero in the line's month, posted otherwise.
bool postLine(RawConnection& db, const Fixture& f, const std::string& unit, double quantity)
{
    const Result product = db.run("product", {unit});
    // A unit without a product has nothing to check or post, so the line counts as accepted.
    if (PQntuples(product.get()) == 0)
        return true;
    if (firstValue(product, "negative") != "Y") {
        const std::string year = f.date.substr(0, 4);
        // Going through an integer drops the leading zero: "2024-03-15" gives year "2024" and
        // period "3".
        const std::string month = std::to_string(std::stoi(f.date.substr(5, 2)));
        // The lock must come before the balance is read, or two postings could both pass the check
        // on the same stock. It lasts until the transaction ends, so the caller must have opened
        // one.
        if (quantity != 0)
            db.run("stock_lock", {"productonhand/" + f.branch + "/" + f.warehouse + "/" + unit});
        const Result balance = db.run("balance", {f.branch, f.warehouse, firstValue(product, "id"), unit, year, month});
        const double change = quantity * number(firstValue(product, "fraction"));
        // A zero quantity stops after the balance query: the reads are still paid for, but nothing
        // is locked or posted.
        if (quantity == 0)
            return true;
        // With quantity -2 and fraction 12 the change is -24: a balance of 20 would end at -4 and
        // is refused, while 24 ends at exactly 0 and passes.
        if (number(firstValue(balance, "onhand")) + change < 0)
            return false;
    }
    // The change is sent with six decimals, so 24 goes out as "24.000000".
    db.run("post",
           {f.branch, unit, f.warehouse, f.date, std::to_string(quantity * number(firstValue(product, "fraction")))});
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const Args args(argc, argv);
    RawConnection db(args.text("server"), args.integer("port"), args.text("database"));
    const std::map<std::string, const char*> statements = {{"product_price", productPriceSql},
                                                           {"promotion", promotionSql},
                                                           {"customer_price", customerPriceSql},
                                                           {"tax_rate", taxRateSql},
                                                           {"next_doc_no", nextDocNoSql},
                                                           {"periods", periodsSql},
                                                           {"product", productSql},
                                                           {"balance", balanceSql},
                                                           {"post", postSql},
                                                           {"stock_lock", stockLockSql}};
    // Every statement is prepared whatever the service, so parsing stays out of the timed loop and
    // a statement the server rejects ends the program here.
    for (const auto& [name, sql] : statements)
        db.prepare(name, sql);

    // All options are required, even those the chosen service does not use, because a missing one
    // ends the program.
    Fixture f;
    f.customer = args.text("customer");
    f.product = args.text("product");
    f.unit = args.text("unit");
    f.priceType = args.text("pricetype");
    f.date = args.text("date");
    f.tax = args.text("tax");
    f.docCode = args.text("doccode");
    f.docYear = f.date.substr(0, 4);
    f.branch = args.text("branch");
    f.warehouse = args.text("warehouse");
    f.quantity = args.number("quantity");

    const std::string service = args.text("service");
    const int calls = args.integer("calls");
    // Writes to a volatile cannot be dropped, so the compiler must keep the results. This matters
    // most for PeriodCanModify, whose later calls are string comparisons without a round trip.
    volatile double sink = 0;
    std::function<void()> call;
    // Lives outside the lambda so that the rows survive from one call to the next.
    std::unique_ptr<PeriodLock> periods;
    if (service == "GetPrice")
        call = [&] { sink = getPrice(db, f); };
    else if (service == "GetTaxRate")
        call = [&] { sink = number(firstValue(db.run("tax_rate", {f.tax}), "rate")); };
    else if (service == "NextDocNo")
        call = [&] {
            // The sink holds a number, so the length of the document number is stored in place of
            // its text.
            sink = static_cast<double>(firstValue(db.run("next_doc_no", {f.docCode, f.docYear}), "newdocno").size());
        };
    else if (service == "PeriodCanModify")
        call = [&] {
            // Filled on the first call, which timeLoop leaves untimed, so the query is not part of
            // the printed figure.
            if (!periods)
                periods = std::make_unique<PeriodLock>(db);
            sink = periods->canModify(f.date);
        };
    else if (service == "UpdateProductOnHand")
        call = [&] {
            // The transaction keeps the stock lock held from the check to the post; outside one,
            // the lock would be released as soon as its own statement ended.
            db.exec("begin");
            // The zero-quantity line always returns true, so the second line always runs and alone
            // decides the result.
            sink = postLine(db, f, "0", 0) && postLine(db, f, f.unit, f.quantity);
            db.exec("commit");
        };
    else
        Args::fail("unknown service " + service);
    jrx::bench::timeLoop(calls, call);
    return 0;
}

// Unit prices and tax rates. Precedence, strongest first: the customer's
// price-level price (or price type 19) when positive, a promotion for this
// customer, a promotion for every customer (customer 0), the list price.

#include "services/company/Fr_DM.h"

#include "services/base/number_text.h"
#include "services/db/query.h"

namespace {

// The price of the first row, or `otherwise` when there is none.
long double firstPrice(jrx::db::Query& query, long double otherwise)
{
    return query.isEmpty() ? otherwise : query.fieldAsFloat(QStringLiteral("price"));
}

} // namespace

long double TDM::GetPrice(int32_t Customer, int32_t ProductId, int32_t UnitId, int32_t PriceTypeId,
                          jrx::TDateTime PDate)
{
    requireSharedQueries();
    PriceDisc.clear();

    long double price = 0;
    const bool stockUnitPrice = QConfig->fieldAsInteger(QStringLiteral("SearchProductNo")) == 2 &&
        QConfig->fieldAsText(QStringLiteral("DisplayFraction")) == QLatin1String("Y") && CalculateFrac;
    if (stockUnitPrice) {
        QStockUnitPrice->close();
        QStockUnitPrice->setParamInteger(QStringLiteral("getproduct"), ProductId);
        QStockUnitPrice->setParamInteger(QStringLiteral("gettype"), PriceTypeId);
        QStockUnitPrice->open();
        price = firstPrice(*QStockUnitPrice, 0);
    } else {
        QProductPrice->close();
        QProductPrice->setParamInteger(QStringLiteral("getproduct"), ProductId);
        QProductPrice->setParamInteger(QStringLiteral("getunits"), UnitId);
        QProductPrice->setParamInteger(QStringLiteral("gettype"), PriceTypeId);
        QProductPrice->open();
        price = firstPrice(*QProductPrice, 0);
    }

    // True when a promotion for `customer` applies on the document's day.
    const auto promotion = [&](int32_t customer) {
        QPromotion->close();
        QPromotion->setParamInteger(QStringLiteral("pid"), ProductId);
        QPromotion->setParamInteger(QStringLiteral("uid"), UnitId);
        QPromotion->setParamInteger(QStringLiteral("tid"), PriceTypeId);
        QPromotion->setParamInteger(QStringLiteral("cid"), customer);
        QPromotion->setParamDateTime(QStringLiteral("pdate"), PDate.dateOnly());
        QPromotion->open();
        if (QPromotion->isEmpty())
            return false;
        // The discount is a number; written as the messages write numbers ("12.5", not "12.50").
        PriceDisc = QPromotion->isNull(QStringLiteral("discpercent"))
            ? QString()
            : jrx::formatGeneral(QPromotion->fieldAsFloat(QStringLiteral("discpercent")));
        price = firstPrice(*QPromotion, price);
        return true;
    };
    if (!promotion(Customer))
        promotion(0);

    QCustomerProductPrice->close();
    QCustomerProductPrice->setParamInteger(QStringLiteral("Customer"), Customer);
    QCustomerProductPrice->setParamInteger(QStringLiteral("ProductUnits"), UnitId);
    QCustomerProductPrice->open();
    if (QCustomerProductPrice->isEmpty()) {
        // A discount text means nothing without a known customer.
        PriceDisc.clear();
    } else {
        const long double customerPrice = firstPrice(*QCustomerProductPrice, 0);
        if (customerPrice > 0)
            price = customerPrice;
    }
    PriceQnty = 0;
    return price;
}

long double TDM::GetTaxRate(int32_t TaxCode)
{
    requireSharedQueries();
    QTaxrate->close();
    QTaxrate->setParamInteger(QStringLiteral("GetCode"), TaxCode);
    QTaxrate->open();
    const long double rate = QTaxrate->isEmpty() ? 0 : QTaxrate->fieldAsFloat(QStringLiteral("Rate"));
    QTaxrate->close();
    return rate;
}

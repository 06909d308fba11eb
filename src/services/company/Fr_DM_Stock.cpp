// Stock on hand follows a document line: the line as it was is posted first,
// then the line as it is, each refused when it would take a product that may
// not go negative below zero at the end of the line's month.
//
// The call is one transaction unless the host has one open: an error or a
// lost session undoes what it posted, while a refusal keeps the postings
// made before it. The check and the posting of a line are one step against
// other sessions: the line's stock key is locked in between.

#include "services/company/Fr_DM.h"

#include "services/base/number_text.h"
#include "services/company/finite_amount.h"
#include "services/config/Fr_DmConfig.h"
#include "services/core/text_normalize.h"
#include "services/db/db_error.h"
#include "services/db/query.h"
#include "services/db/stored_proc.h"
#include "services/db/unit_of_work.h"

#include <memory>
#include <optional>

namespace {

struct StockLine {
    int32_t productUnits;
    int32_t warehouse;
    long double quantity;
    jrx::TDateTime docDate;
};

const QString kBalancePicture = QStringLiteral("#,##0.##;-#,##0.##");

// The balance a refused line would reach, in the line's unit. A unit without
// a conversion factor cannot express it, so the stock units are shown then.
QString negativeStockMessage(const QString& barcode, const QString& unitName, long double balance, long double fraction)
{
    const QString head = QStringLiteral("Barcode : ") + barcode + QStringLiteral(" ติดลบ (");
    if (fraction == 0)
        return head + jrx::formatFloat(kBalancePicture, balance) + QStringLiteral(" หน่วยสต็อก; หน่วย ") + unitName +
            QStringLiteral(" ไม่มีอัตราแปลงหน่วย) !!");
    return head + jrx::formatFloat(kBalancePicture, balance / fraction) + QStringLiteral(" ") + unitName +
        QStringLiteral(") !!");
}

// Holds the stock of one branch, warehouse and product unit for the rest of
// the transaction, so that no other session checks or posts it meanwhile.
QStringList stockLockLines(const QString& databaseType)
{
    if (databaseType == QLatin1String("PGSQL"))
        return {QStringLiteral("Select pg_advisory_xact_lock(hashtextextended(Cast(:LockName As Text), 0)) Held")};
    if (databaseType == QLatin1String("MSSQL"))
        return {QStringLiteral("Declare @Granted Int"),
                QStringLiteral("Exec @Granted = sp_getapplock @Resource = :LockName, @LockMode = 'Exclusive',"),
                QStringLiteral("     @LockOwner = 'Transaction'"),
                QStringLiteral("If @Granted < 0 RaisError('the stock of %s cannot be locked', 16, 1, :LockName)")};
    throw jrx::db::DbError(QStringLiteral("unknown database kind \"%1\"").arg(databaseType));
}

} // namespace

bool TDM::UpdateProductOnHand(const QString& BranchCode, int32_t ProductUnits, int32_t OldProductUnits,
                              int32_t Warehouse, int32_t OldWarehouse, long double Quantity, long double OldQuantity,
                              jrx::TDateTime DocDate, jrx::TDateTime OldDocDate,
                              bool /*ChkNegative: whether a line is tested is the product's business*/)
{
    jrx::company::requireFiniteAmount("UpdateProductOnHand", "Quantity", Quantity);
    jrx::company::requireFiniteAmount("UpdateProductOnHand", "OldQuantity", OldQuantity);
    const QString branch = jrx::core::asciiUpper(jrx::core::trimBlanks(BranchCode));

    jrx::db::StoredProc* madeProc = nullptr;
    CreateUniStoredProc(QStringLiteral("update_productonhand"), madeProc);
    const std::unique_ptr<jrx::db::StoredProc> post(madeProc);

    jrx::db::Query* madeQuery = nullptr;
    CreateUniQuery(madeQuery);
    const std::unique_ptr<jrx::db::Query> product(madeQuery);
    product->setSql({
        QStringLiteral("Select Id, (Select Barcode From ProductUnits Where Id = :UnitId) Barcode,"),
        QStringLiteral("       (Select UnitName From ProductUnits Where Id = :UnitId) UnitName,"),
        QStringLiteral("       (Select Fraction From ProductUnits Where Id = :UnitId) Fraction,"),
        QStringLiteral("       Negative"),
        QStringLiteral("From Product"),
        QStringLiteral("Where Id = (Select Product From ProductUnits Where Id = :UnitId)"),
    });

    CreateUniQuery(madeQuery);
    const std::unique_ptr<jrx::db::Query> onHand(madeQuery);
    onHand->setSql({
        QStringLiteral("Select Sum(Quantity) OnHand"),
        QStringLiteral("From ProductOnHand"),
        QStringLiteral("Where (BranchCode = :BranchCode) And(Warehouse = :Warehouse)"),
        QStringLiteral("      And(Product = :Product) And(ProductUnits = :ProductUnits)"),
        QStringLiteral("      And(BalanceYear = :GetYear) And(PeriodNo <= :GetMonth)"),
    });

    CreateUniQuery(madeQuery);
    const std::unique_ptr<jrx::db::Query> stockLock(madeQuery);
    stockLock->setSql(stockLockLines(DmConfig->DatabaseType));

    const auto lockStock = [&](const StockLine& line) {
        stockLock->setParamText(
            QStringLiteral("LockName"),
            QStringLiteral("productonhand/%1/%2/%3").arg(branch).arg(line.warehouse).arg(line.productUnits));
        stockLock->execSQL();
    };

    const auto postLine = [&](const StockLine& line, long double fraction) {
        const long double stored = line.quantity * fraction;
        jrx::company::requireFiniteAmount("UpdateProductOnHand", "the quantity in stock units", stored);
        post->unprepare();
        post->prepare();
        post->setParamText(QStringLiteral("getbranchcode"), branch);
        post->setParamInteger(QStringLiteral("getproductunits"), line.productUnits);
        post->setParamInteger(QStringLiteral("getwarehouse"), line.warehouse);
        post->setParamDateTime(QStringLiteral("getonhanddate"), line.docDate);
        post->setParamFloat(QStringLiteral("getquantity"), static_cast<double>(stored));
        post->execProc();
        post->unprepare();
    };

    // The message telling why the line is refused; nothing when it is not.
    const auto processLine = [&](const StockLine& line) -> std::optional<QString> {
        product->close();
        product->setParamInteger(QStringLiteral("UnitId"), line.productUnits);
        product->open();
        if (product->isEmpty())
            return std::nullopt;

        const int32_t productId = product->fieldAsInteger(QStringLiteral("Id"));
        const long double fraction = product->fieldAsFloat(QStringLiteral("Fraction"));
        if (product->fieldAsText(QStringLiteral("Negative")) == QLatin1String("Y")) {
            postLine(line, fraction);
            return std::nullopt;
        }

        if (line.quantity != 0)
            lockStock(line);
        onHand->close();
        onHand->setParamText(QStringLiteral("BranchCode"), branch);
        onHand->setParamInteger(QStringLiteral("Warehouse"), line.warehouse);
        onHand->setParamInteger(QStringLiteral("Product"), productId);
        onHand->setParamInteger(QStringLiteral("ProductUnits"), line.productUnits);
        onHand->setParamInteger(QStringLiteral("GetYear"), Year(line.docDate));
        onHand->setParamInteger(QStringLiteral("GetMonth"), Month(line.docDate));
        onHand->open();
        const long double balance = onHand->fieldAsFloat(QStringLiteral("OnHand")) + fraction * line.quantity;
        onHand->close();

        if (line.quantity == 0)
            return std::nullopt;
        if (balance >= 0) {
            postLine(line, fraction);
            return std::nullopt;
        }
        return negativeStockMessage(product->fieldAsText(QStringLiteral("Barcode")),
                                    product->fieldAsText(QStringLiteral("UnitName")), balance, fraction);
    };

    std::optional<QString> refusal;
    {
        jrx::db::UnitOfWork lines(*PGDATA);
        refusal = processLine({OldProductUnits, OldWarehouse, OldQuantity, OldDocDate});
        if (!refusal)
            refusal = processLine({ProductUnits, Warehouse, Quantity, DocDate});
        product->close();
        onHand->close();
        lines.commit();
    }
    // Told once the stock is no longer held, so other tills need not wait for the user.
    if (!refusal)
        return true;
    DmConfig->ShowMessage(*refusal);
    return false;
}

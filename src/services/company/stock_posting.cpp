#include "services/company/stock_posting.h"

#include "services/base/number_text.h"
#include "services/company/Fr_DM.h"
#include "services/company/finite_amount.h"
#include "services/config/Fr_DmConfig.h"
#include "services/core/text_normalize.h"
#include "services/db/db_error.h"
#include "services/db/query.h"
#include "services/db/stored_proc.h"
#include "services/db/unit_of_work.h"

#include <QStringList>

namespace jrx::company {

namespace {

const char* const kService = "UpdateProductOnHand";
const QString kBalancePicture = QStringLiteral("#,##0.##;-#,##0.##");

QStringList productLines()
{
    return {
        QStringLiteral("Select Id, (Select Barcode From ProductUnits Where Id = :UnitId) Barcode,"),
        QStringLiteral("       (Select UnitName From ProductUnits Where Id = :UnitId) UnitName,"),
        QStringLiteral("       (Select Fraction From ProductUnits Where Id = :UnitId) Fraction,"),
        QStringLiteral("       Negative"),
        QStringLiteral("From Product"),
        QStringLiteral("Where Id = (Select Product From ProductUnits Where Id = :UnitId)"),
    };
}

QStringList onHandLines()
{
    return {
        QStringLiteral("Select Sum(Quantity) OnHand"),
        QStringLiteral("From ProductOnHand"),
        QStringLiteral("Where (BranchCode = :BranchCode) And(Warehouse = :Warehouse)"),
        QStringLiteral("      And(Product = :Product) And(ProductUnits = :ProductUnits)"),
        QStringLiteral("      And(BalanceYear = :GetYear) And(PeriodNo <= :GetMonth)"),
    };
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
    throw db::DbError(QStringLiteral("unknown database kind \"%1\"").arg(databaseType));
}

db::StoredProc* madeProc(TDM& module)
{
    db::StoredProc* made = nullptr;
    module.CreateUniStoredProc(QStringLiteral("update_productonhand"), made);
    return made;
}

db::Query* madeQuery(TDM& module, const QStringList& lines)
{
    db::Query* made = nullptr;
    module.CreateUniQuery(made);
    made->setSql(lines);
    return made;
}

// The balance a refused line would reach, in the line's unit. A unit without
// a conversion factor cannot express it, so the stock units are shown then.
QString negativeStockMessage(const StockProduct& product, long double balance)
{
    const QString head = QStringLiteral("Barcode : ") + product.barcode + QStringLiteral(" ติดลบ (");
    if (product.fraction == 0)
        return head + formatFloat(kBalancePicture, balance) + QStringLiteral(" หน่วยสต็อก; หน่วย ") + product.unitName +
            QStringLiteral(" ไม่มีอัตราแปลงหน่วย) !!");
    return head + formatFloat(kBalancePicture, balance / product.fraction) + QStringLiteral(" ") + product.unitName +
        QStringLiteral(") !!");
}

} // namespace

bool postStockLines(TDM& module, const QString& branchCode, const StockLine& before, const StockLine& after)
{
    requireFiniteAmount(kService, "Quantity", after.quantity);
    requireFiniteAmount(kService, "OldQuantity", before.quantity);
    StockPosting posting(module, branchCode);
    const std::optional<QString> refusal = posting.postBoth(before, after);
    // Told once the stock is no longer held, so other tills need not wait for the user.
    if (!refusal)
        return true;
    DmConfig->ShowMessage(*refusal);
    return false;
}

StockPosting::StockPosting(TDM& module, const QString& branchCode)
    : m_connection(*module.PGDATA),
      m_branch(core::asciiUpper(core::trimBlanks(branchCode))),
      m_post(madeProc(module)),
      m_product(madeQuery(module, productLines())),
      m_onHand(madeQuery(module, onHandLines())),
      m_stockLock(madeQuery(module, stockLockLines(DmConfig->DatabaseType)))
{
}

StockPosting::~StockPosting() = default;

std::optional<QString> StockPosting::postBoth(const StockLine& before, const StockLine& after)
{
    db::UnitOfWork lines(m_connection);
    std::optional<QString> refusal = postLine(before);
    if (!refusal)
        refusal = postLine(after);
    m_product->close();
    m_onHand->close();
    lines.commit();
    return refusal;
}

std::optional<QString> StockPosting::postLine(const StockLine& line)
{
    const std::optional<StockProduct> product = readProduct(line.productUnits);
    if (!product)
        return std::nullopt;
    if (product->mayGoNegative) {
        post(line, product->fraction);
        return std::nullopt;
    }

    // A line of quantity 0 reads the balance but changes nothing.
    if (line.quantity != 0)
        lockStock(line);
    const long double balance = monthEndOnHand(line, product->id) + product->fraction * line.quantity;
    if (line.quantity == 0)
        return std::nullopt;
    if (balance >= 0) {
        post(line, product->fraction);
        return std::nullopt;
    }
    return negativeStockMessage(*product, balance);
}

std::optional<StockProduct> StockPosting::readProduct(int32_t productUnits)
{
    m_product->close();
    m_product->setParamInteger(QStringLiteral("UnitId"), productUnits);
    m_product->open();
    if (m_product->isEmpty())
        return std::nullopt;
    return StockProduct{
        m_product->fieldAsInteger(QStringLiteral("Id")), m_product->fieldAsText(QStringLiteral("Barcode")),
        m_product->fieldAsText(QStringLiteral("UnitName")), m_product->fieldAsFloat(QStringLiteral("Fraction")),
        m_product->fieldAsText(QStringLiteral("Negative")) == QLatin1String("Y")};
}

long double StockPosting::monthEndOnHand(const StockLine& line, int32_t productId)
{
    const QDate month = line.docDate.date();
    m_onHand->close();
    m_onHand->setParamText(QStringLiteral("BranchCode"), m_branch);
    m_onHand->setParamInteger(QStringLiteral("Warehouse"), line.warehouse);
    m_onHand->setParamInteger(QStringLiteral("Product"), productId);
    m_onHand->setParamInteger(QStringLiteral("ProductUnits"), line.productUnits);
    m_onHand->setParamInteger(QStringLiteral("GetYear"), month.year());
    m_onHand->setParamInteger(QStringLiteral("GetMonth"), month.month());
    m_onHand->open();
    const long double onHand = m_onHand->fieldAsFloat(QStringLiteral("OnHand"));
    m_onHand->close();
    return onHand;
}

void StockPosting::lockStock(const StockLine& line)
{
    m_stockLock->setParamText(
        QStringLiteral("LockName"),
        QStringLiteral("productonhand/%1/%2/%3").arg(m_branch).arg(line.warehouse).arg(line.productUnits));
    m_stockLock->execSQL();
}

void StockPosting::post(const StockLine& line, long double fraction)
{
    const long double stored = line.quantity * fraction;
    requireFiniteAmount(kService, "the quantity in stock units", stored);
    m_post->unprepare();
    m_post->prepare();
    m_post->setParamText(QStringLiteral("getbranchcode"), m_branch);
    m_post->setParamInteger(QStringLiteral("getproductunits"), line.productUnits);
    m_post->setParamInteger(QStringLiteral("getwarehouse"), line.warehouse);
    m_post->setParamDateTime(QStringLiteral("getonhanddate"), line.docDate);
    m_post->setParamFloat(QStringLiteral("getquantity"), static_cast<double>(stored));
    m_post->execProc();
    m_post->unprepare();
}

} // namespace jrx::company

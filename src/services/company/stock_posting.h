// Stock on hand follows a document line: the line as it was is posted first,
// then the line as it is, each refused when it would take a product that may
// not go negative below zero at the end of the line's month.
//
// The posting is one transaction unless the host has one open: an error or a
// lost session undoes what it posted, while a refusal keeps the postings made
// before it. The check and the posting of a line are one step against other
// sessions: the line's stock is locked in between, until the transaction ends.
#pragma once

#include "services/base/date_time.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

class TDM;

namespace jrx::db {
class Connection;
class Query;
class StoredProc;
} // namespace jrx::db

namespace jrx::company {

// One side of a document line, its quantity in the line's own unit.
struct StockLine {
    int32_t productUnits;
    int32_t warehouse;
    long double quantity;
    TDateTime docDate;
};

// What a line's product unit tells the posting.
struct StockProduct {
    int32_t id; // the product's
    QString barcode;
    QString unitName;
    long double fraction; // stock units in one of the line's units; 0 when the unit has no factor
    bool mayGoNegative; // the product's Negative is exactly "Y"
};

// TDM::UpdateProductOnHand: posts `before` (the line as it was), then `after`,
// on the module's connection. False, after DmConfig's message box, when a line
// is refused. Raises jrx::Error, before anything is sent, for a quantity that
// is NaN, infinite or beyond double precision; DbError for the server's
// failures, the posting undone unless the host's transaction holds it.
bool postStockLines(TDM& module, const QString& branchCode, const StockLine& before, const StockLine& after);

// The statements of one posting, made on the module's connection before
// anything is sent and freed with it (they are the module's Qt children
// meanwhile). Each step raises DbError for the server's failures.
class StockPosting {
public:
    // `branchCode` is used trimmed, in capitals. Raises DbError for a
    // database kind other than "PGSQL" or "MSSQL".
    StockPosting(TDM& module, const QString& branchCode);
    ~StockPosting();
    StockPosting(const StockPosting&) = delete;
    StockPosting& operator=(const StockPosting&) = delete;

    // Both lines as one transaction unless the host has one open; a refused
    // `before` leaves `after` alone. The message of the refusal, if any.
    std::optional<QString> postBoth(const StockLine& before, const StockLine& after);
    // One line: read, checked, locked and written. The message telling why
    // it is refused; nothing when it was posted or has nothing to post.
    std::optional<QString> postLine(const StockLine& line);

    // Read: the line's product unit; nothing for a unit of no product.
    std::optional<StockProduct> readProduct(int32_t productUnits);
    // Read: the stock of the line's unit at the end of its month, in stock units.
    long double monthEndOnHand(const StockLine& line, int32_t productId);
    // Held: no other session checks or posts this branch's, warehouse's and
    // product unit's stock until the transaction ends.
    void lockStock(const StockLine& line);
    // Written: the line in stock units through update_productonhand. Raises
    // jrx::Error, before sending it, when the converted quantity is not finite.
    void post(const StockLine& line, long double fraction);

private:
    db::Connection& m_connection;
    const QString m_branch;
    const std::unique_ptr<db::StoredProc> m_post;
    const std::unique_ptr<db::Query> m_product;
    const std::unique_ptr<db::Query> m_onHand;
    const std::unique_ptr<db::Query> m_stockLock;
};

} // namespace jrx::company

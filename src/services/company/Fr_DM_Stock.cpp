// Stock on hand. The posting is a unit of its own (stock_posting.h), so that
// each of its steps can be read, and tested, by itself.

#include "services/company/Fr_DM.h"

#include "services/company/stock_posting.h"

bool TDM::UpdateProductOnHand(const QString& BranchCode, int32_t ProductUnits, int32_t OldProductUnits,
                              int32_t Warehouse, int32_t OldWarehouse, long double Quantity, long double OldQuantity,
                              jrx::TDateTime DocDate, jrx::TDateTime OldDocDate,
                              bool /*ChkNegative: whether a line is tested is the product's business*/)
{
    return jrx::company::postStockLines(*this, BranchCode, {OldProductUnits, OldWarehouse, OldQuantity, OldDocDate},
                                        {ProductUnits, Warehouse, Quantity, DocDate});
}

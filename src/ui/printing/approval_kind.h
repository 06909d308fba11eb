#pragma once

#include <QString>

namespace jrx::printing {

// What kind of document a form code prints, as the mail endpoint and the FTP
// server sort approvals: purchase requisitions, purchase orders, sales orders
// and everything else.
struct ApprovalKind {
    QString webType; // the request's first query part, "type=so"
    QString ftpFolder; // the upload folder below the FTP login folder, "SO"
};

// Tested in this order, letter case exact: "PORQ..." before "PO...", then
// "SO..."; anything else is "type=preis" / "PREIS".
ApprovalKind approvalKindOf(const QString& formCode);

} // namespace jrx::printing

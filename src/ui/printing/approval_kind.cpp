#include "ui/printing/approval_kind.h"

namespace jrx::printing {

ApprovalKind approvalKindOf(const QString& formCode)
{
    if (formCode.startsWith(QStringLiteral("PORQ")))
        return {QStringLiteral("type=prq"), QStringLiteral("PRQ")};
    if (formCode.startsWith(QStringLiteral("PO")))
        return {QStringLiteral("type=po"), QStringLiteral("PO")};
    if (formCode.startsWith(QStringLiteral("SO")))
        return {QStringLiteral("type=so"), QStringLiteral("SO")};
    return {QStringLiteral("type=preis"), QStringLiteral("PREIS")};
}

} // namespace jrx::printing

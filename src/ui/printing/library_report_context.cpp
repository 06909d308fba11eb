#include "ui/printing/library_report_context.h"

#include "engine/data/dataset.h"
#include "services/company/Fr_DM.h"
#include "services/config/Fr_DmConfig.h"
#include "services/utility/U_Utility.h"

#include "services/base/error.h"

#include <limits>

namespace jrx::printing {

namespace {

std::unique_ptr<report::QueryDataset> offer(report::ReportContext& context, const TDmConfigDataset& dataset)
{
    if (!dataset.query)
        return nullptr;
    auto offered = std::make_unique<report::QueryDataset>(*dataset.query);
    context.addDataset(dataset.name, offered.get());
    return offered;
}

} // namespace

QString quotedLiteral(const QString& text)
{
    return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'';
}

LibraryReportContext::LibraryReportContext(const QString& docNo)
{
    m_context.setConnection(DM ? DM->PGDATA : nullptr);
    if (DmConfig) {
        m_companyConfig = offer(m_context, DmConfig->FrxCompanyConfig);
        m_userName = offer(m_context, DmConfig->FrxUserName);
    }
    m_context.setVariable(QStringLiteral("DOCNO"), quotedLiteral(docNo));
    m_context.addFunction(QStringLiteral("Function Tell_Real_Thai(N : Real; Dec : Byte) : String"));
    m_context.addFunction(QStringLiteral("Function GetUserNameTable(UserId : Integer; Filed : String) : String"));
    m_context.setFunctionCallback(libraryReportFunction);
}

LibraryReportContext::~LibraryReportContext() = default;

QVariant libraryReportFunction(const QString& upperName, const QVariantList& args)
{
    if (upperName == QStringLiteral("TELL_REAL_THAI")) {
        const double n = args.value(0).toDouble();
        const auto dec = static_cast<uint8_t>(args.value(1).toLongLong()); // a Byte parameter keeps the low byte
        return Tell_Real_Thai(n, dec);
    }
    if (upperName == QStringLiteral("GETUSERNAMETABLE") && DmConfig) {
        // an id beyond 32 bits would wrap to another user's id
        const qlonglong userId = args.value(0).toLongLong();
        if (userId < std::numeric_limits<int32_t>::min() || userId > std::numeric_limits<int32_t>::max())
            throw Error(QStringLiteral("GetUserNameTable: %1 is no user id (a 32-bit integer)").arg(userId));
        return DmConfig->GetUserNameTable(static_cast<int32_t>(userId), args.value(1).toString());
    }
    return {};
}

bool readsTheDatabase(const QString& upperName)
{
    return upperName == QStringLiteral("GETUSERNAMETABLE");
}

} // namespace jrx::printing

#pragma once

#include "engine/data/report_context.h"
#include "services/core/library_session.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace jrx::report {
class QueryDataset;
}

namespace jrx::printing {

// The expression text that makes a report read `text` exactly as it is: in
// single quotes, every quote inside doubled, so a value holding a quote can
// neither end the literal early nor change the expression.
QString quotedLiteral(const QString& text);

// What the library gives every template it prepares for a document, the
// same for the print dialog and for jrx-render:
//   - the company connection DM->PGDATA, on which the template's queries run;
//   - the datasets FrxCompanyConfig and FrxUserName of the configuration
//     module (the rows they stand on are the module's: the company loaded at
//     start-up, the current user);
//   - the variable DOCNO, the document number as a text literal;
//   - the functions Tell_Real_Thai and GetUserNameTable.
//
// Needs DmConfig; without DM the context has no connection and a template
// with queries fails to prepare. The context refers to the modules' queries:
// it must not outlive them.
class LibraryReportContext {
public:
    explicit LibraryReportContext(const QString& docNo);
    ~LibraryReportContext();

    LibraryReportContext(const LibraryReportContext&) = delete;
    LibraryReportContext& operator=(const LibraryReportContext&) = delete;

    report::ReportContext& context() { return m_context; }
    const report::ReportContext& context() const { return m_context; }

private:
    report::ReportContext m_context;
    std::unique_ptr<report::QueryDataset> m_companyConfig;
    std::unique_ptr<report::QueryDataset> m_userName;
};

// Answers the library's report functions; the name comes upper-cased:
// TELL_REAL_THAI(N : Real; Dec : Byte) and GETUSERNAMETABLE(UserId :
// Integer; Filed : String). Any other name gives the empty value. Errors of
// GetUserNameTable (a column the user table lacks) are raised, which makes
// the preparation fail.
QVariant libraryReportFunction(const QString& upperName, const QVariantList& args);
// Whether the library's function `upperName` runs a query (GetUserNameTable
// reads the user table): only the thread that owns the connections may call
// it.
bool readsTheDatabase(const QString& upperName);

} // namespace jrx::printing

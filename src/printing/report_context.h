#pragma once

#include "platform/report/report_context.h"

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

// The library started for a tool outside the host suite (jrx-render), so a
// LibraryReportContext can be built: runs the start-up in the current working
// folder (which holds databasetype.dat and Server.Dat, as the host's does)
// with hostArguments as the host's four arguments: menu id, user id, company
// database, fourth value. The destructor closes the library as JRXLibClose
// does. Raises jrx::Error when the library is already started or the company
// module could not be created (the start-up has shown why).
class LibrarySession {
public:
    explicit LibrarySession(const QStringList& hostArguments);
    ~LibrarySession();

    LibrarySession(const LibrarySession&) = delete;
    LibrarySession& operator=(const LibrarySession&) = delete;
};

// Answers the library's report functions; the name comes upper-cased:
// TELL_REAL_THAI(N : Real; Dec : Byte) and GETUSERNAMETABLE(UserId :
// Integer; Filed : String). Any other name gives the empty value. Errors of
// GetUserNameTable (a column the user table lacks) are raised, which makes
// the preparation fail.
QVariant libraryReportFunction(const QString& upperName, const QVariantList& args);

} // namespace jrx::printing

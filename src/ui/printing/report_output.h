#pragma once

#include "engine/layout/document.h"
#include "engine/preview/preview_window.h"
#include "engine/template/template.h"

#include <QString>
#include <memory>

class QWidget;

namespace jrx {
class OwnerThreadCalls;
}
namespace jrx::report {
class RowsReadAhead;
}

namespace jrx::printing {

class LibraryReportContext;

// The print dialog's report: the template it holds for the document, with
// the library's datasets, variables and functions (report_context.h), and the
// preview toolbar, which stays as set when the report is emptied or another
// template is loaded.
//
// Errors: a template that cannot be read, a failing preparation and a refused
// print job raise jrx::Error; nothing is shown, printed or written then.
class ReportOutput {
public:
    ReportOutput();
    ~ReportOutput();

    // The empty report: no template, no variables set by the library.
    void clear();

    // Loads the template file at `path` (a missing file leaves the report
    // empty; a file that is no template raises), sets DOCNO to docNo as a
    // text literal and registers the library's functions.
    void setupTemplate(const QString& path, const QString& docNo);
    void setVariable(const QString& name, const QString& expression);
    // No template: none loaded, a missing file, or one without bands.
    bool isEmpty() const { return m_template.isEmpty(); }

    // The toolbar of later previews: print and page setup besides zoom and
    // find, or zoom and find alone; page navigation always. A new report's
    // preview has every button.
    void setPrintAndSetupInPreview(bool shown);

    report::Document prepare() const;

    // For a preparation on another thread: the rows this report reads, read
    // now on this thread, the one that owns the connections and the
    // configuration module's datasets. Raises what prepare() raises for a
    // failing query.
    std::unique_ptr<report::RowsReadAhead> readRowsAhead() const;
    // The report prepared from `rows`, on any thread, touching no
    // connection: the library's functions that read the database are run
    // by `ownerThread`. The report must not change meanwhile.
    report::Document prepare(const report::RowsReadAhead& rows, OwnerThreadCalls& ownerThread) const;

    // Prepares and shows the preview over `parent`; printing from there goes
    // to printerName.
    void preview(const QString& printerName, QWidget* parent);
    // Prepares and sends the report to the queue printerName.
    void print(const QString& printerName);

private:
    report::Template m_template;
    std::unique_ptr<LibraryReportContext> m_context;
    report::PreviewWindow::Buttons m_previewButtons = report::PreviewWindow::AllButtons;
};

} // namespace jrx::printing

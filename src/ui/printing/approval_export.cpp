#include "ui/printing/approval_export.h"

#include "engine/data/rows_read_ahead.h"
#include "engine/output/file_export.h"
#include "ui/printing/report_output.h"

namespace jrx::printing {
namespace {

QStringList writeApprovalFiles(const report::Document& document, const ApprovalFiles& files)
{
    files.makeFolder();
    // Pages the mail endpoint will not take are not worth drawing. The first
    // are drawn before the PDF is written, and encoded meanwhile; their files
    // come after it all the same.
    report::JpegPages pages(document, files.jpegPath(), kMaxApprovalPages);
    report::exportPdf(document, files.pdfPath());
    return pages.write();
}

} // namespace

// One preparation serves both files, so the pages the approver sees as
// images are the very pages of the PDF, whatever changed in between.
QStringList exportApprovalFiles(const ReportOutput& report, const ApprovalFiles& files)
{
    return writeApprovalFiles(report.prepare(), files);
}

ApprovalExportInBackground::ApprovalExportInBackground(const ReportOutput& report, const ApprovalFiles& files)
    : m_report(report), m_files(files), m_rows(report.readRowsAhead())
{
    m_written = m_worker.run([this] {
        const OwnerThreadCalls::Finishing finishing(m_ownerThread);
        return writeApprovalFiles(m_report.prepare(*m_rows, m_ownerThread), m_files);
    });
}

ApprovalExportInBackground::~ApprovalExportInBackground()
{
    if (m_written.valid())
        waitServing();
}

QStringList ApprovalExportInBackground::finish()
{
    waitServing();
    return m_written.get();
}

// A job no worker has started runs here, where the calls it hands over run
// at once; one a worker runs hands them here until it has finished.
void ApprovalExportInBackground::waitServing()
{
    m_written.runHereUnlessStarted();
    m_ownerThread.serveUntilFinished();
    m_written.wait();
}

} // namespace jrx::printing

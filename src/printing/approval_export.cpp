#include "printing/approval_export.h"

#include "platform/report/export.h"
#include "printing/approval_files.h"
#include "printing/report_output.h"

namespace jrx::printing {

QStringList exportApprovalFiles(const ReportOutput& report, const ApprovalFiles& files)
{
    files.makeFolder();
    // One preparation serves both files, so the pages the approver sees as
    // images are the very pages of the PDF, whatever changed in between.
    const report::Document document = report.prepare();
    // Pages the mail endpoint will not take are not worth drawing. The first
    // are drawn before the PDF is written, and encoded meanwhile; their files
    // come after it all the same.
    report::JpegPages pages(document, files.jpegPath(), kMaxApprovalPages);
    report::exportPdf(document, files.pdfPath());
    return pages.write();
}

} // namespace jrx::printing

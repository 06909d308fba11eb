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
    report::exportPdf(document, files.pdfPath());
    // Pages the mail endpoint will not take are not worth drawing.
    return report::exportJpeg(document, files.jpegPath(), kMaxApprovalPages);
}

} // namespace jrx::printing

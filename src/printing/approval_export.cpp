#include "printing/approval_export.h"

#include "platform/report/export.h"
#include "printing/approval_files.h"
#include "printing/report_output.h"

namespace jrx::printing {

QStringList exportApprovalFiles(const ReportOutput& report, const ApprovalFiles& files)
{
    files.makeFolder();
    report::exportPdf(report.prepare(), files.pdfPath());
    // Pages the mail endpoint will not take are not worth drawing.
    return report::exportJpeg(report.prepare(), files.jpegPath(), kMaxApprovalPages);
}

} // namespace jrx::printing

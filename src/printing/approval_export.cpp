#include "printing/approval_export.h"

#include "platform/report/export.h"
#include "printing/approval_files.h"
#include "printing/report_output.h"

namespace jrx::printing {

QStringList exportApprovalFiles(const ReportOutput& report, const ApprovalFiles& files)
{
    files.makeFolder();
    report::exportPdf(report.prepare(), files.pdfPath());
    return report::exportJpeg(report.prepare(), files.jpegPath());
}

} // namespace jrx::printing

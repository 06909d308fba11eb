#pragma once

#include <QStringList>

namespace jrx::printing {

class ApprovalFiles;
class ReportOutput;

// Writes the document as the approver gets it, from the report as it stands:
// makes the approval folder when missing, prepares the report once and writes
// the PDF, then one JPEG per page of that same document. Returns the page
// images this export wrote, in page order; those and no others belong to the
// current version of the document, whatever older, longer exports left in the
// folder. A failing preparation or write raises its error, and nothing after
// it is written. Existing files are replaced, never deleted.
QStringList exportApprovalFiles(const ReportOutput& report, const ApprovalFiles& files);

} // namespace jrx::printing

#pragma once

#include "services/base/owner_thread_calls.h"
#include "services/base/task_group.h"
#include "ui/printing/approval_files.h"

#include <QStringList>
#include <memory>

namespace jrx::report {
class RowsReadAhead;
}

namespace jrx::printing {

class ReportOutput;

// Writes the document as the approver gets it, from the report as it stands:
// makes the approval folder when missing, prepares the report once and writes
// the PDF, then one JPEG per page of that same document. Returns the page
// images this export wrote, in page order; those and no others belong to the
// current version of the document, whatever older, longer exports left in the
// folder. A failing preparation or write raises its error, and nothing after
// it is written. Existing files are replaced, never deleted.
QStringList exportApprovalFiles(const ReportOutput& report, const ApprovalFiles& files);

// The same export with its preparation and writing on a worker thread, so
// that the print dialog's controls are built meanwhile. Made on the thread
// that owns the connections (the host's user-interface thread): the report's
// queries run there, at once, and the worker reads only the rows they gave;
// the library's functions that query the database are run on this thread
// again, while it waits in finish(). The report must stay unchanged until
// finish() has returned or this object is gone.
//
// Errors: a failing query raises from the constructor, and nothing is
// written then; what preparing or writing raised comes from finish().
class ApprovalExportInBackground {
public:
    ApprovalExportInBackground(const ReportOutput& report, const ApprovalFiles& files);
    // Waits for the worker as finish() does, when finish() was not called.
    ~ApprovalExportInBackground();
    ApprovalExportInBackground(const ApprovalExportInBackground&) = delete;
    ApprovalExportInBackground& operator=(const ApprovalExportInBackground&) = delete;

    // On the thread that made it, once: waits for the worker, serving its
    // calls meanwhile, and returns the page images written.
    QStringList finish();
    const ApprovalFiles& files() const { return m_files; }

private:
    void waitServing();

    const ReportOutput& m_report;
    const ApprovalFiles m_files;
    std::unique_ptr<report::RowsReadAhead> m_rows;
    OwnerThreadCalls m_ownerThread;
    TaskGroup m_worker; // after what its job reads
    Task<QStringList> m_written; // valid until finish()
};

} // namespace jrx::printing

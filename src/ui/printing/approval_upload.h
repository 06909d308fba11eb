#pragma once

#include "ui/net/ftp_client.h"

#include <QString>
#include <QStringList>

namespace jrx::db {
class Query;
}

namespace jrx::printing {

class ApprovalFiles;

// One FTPConfig row: the FTP server of the approval uploads
// ("APPROVEDTOFTP") or the host of the mail endpoint ("APPROVEDTOMAIL").
struct FtpConfigRow {
    QString host;
    QString user;
    QString password; // never logged or shown
    int port = 0;
};

// The first FTPConfig row of ftpType, read through `query` (closed, bound
// and opened again). A missing row reads as empty texts and port 0. Raises
// the database's error.
FtpConfigRow readFtpConfig(db::Query& query, const QString& ftpType);

// The FTP client settings of this deployment: TLS mode, trusted
// certificates and timeouts.
net::FtpSettings approvalFtpSettings();

// Logs in to `server` (ending any session the client had), changes to
// `folder` below the login folder and uploads the PDF, then pageFiles[k-1]
// as the k-th page image. The session stays open. Raises jrx::Error naming
// the server and what failed; the password appears nowhere.
void uploadApprovalFiles(net::FtpClient& client, const FtpConfigRow& server, const QString& folder,
                         const ApprovalFiles& files, const QStringList& pageFiles);

} // namespace jrx::printing

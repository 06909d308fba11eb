#include "ui/printing/approval_upload.h"

#include "services/base/logging.h"
#include "services/core/deployment_settings.h"
#include "services/db/query.h"
#include "ui/printing/approval_files.h"

namespace jrx::printing {

FtpConfigRow readFtpConfig(db::Query& query, const QString& ftpType)
{
    query.close();
    query.setParamText(QStringLiteral("FTPType"), ftpType);
    query.open();
    FtpConfigRow row;
    row.host = query.fieldAsText(QStringLiteral("FTPHost"));
    row.user = query.fieldAsText(QStringLiteral("FTPUser"));
    row.password = query.fieldAsText(QStringLiteral("FTPPassword"));
    row.port = query.fieldAsInteger(QStringLiteral("FTPPort"));
    return row;
}

net::FtpSettings approvalFtpSettings()
{
    const core::DeploymentSettings& deployment = core::deploymentSettings();
    net::FtpSettings settings;
    switch (deployment.ftpTls) {
    case core::FtpTlsMode::Auto:
        settings.tls = net::TlsMode::Auto;
        break;
    case core::FtpTlsMode::Off:
        settings.tls = net::TlsMode::Never;
        break;
    case core::FtpTlsMode::Required:
        settings.tls = net::TlsMode::Require;
        break;
    }
    settings.connectTimeout = std::chrono::seconds(deployment.ftpConnectTimeoutSec);
    settings.transferTimeout = std::chrono::seconds(deployment.ftpTransferTimeoutSec);
    settings.caFile = deployment.ftpCaFile;
    return settings;
}

void uploadApprovalFiles(net::FtpClient& client, const FtpConfigRow& server, const QString& folder,
                         const ApprovalFiles& files, const QStringList& pageFiles)
{
    client.connect(server.host, server.port, server.user, server.password);
    client.changeDir(folder);
    client.put(files.pdfPath(), files.remotePdfName());
    for (int k = 1; k <= pageFiles.size(); ++k)
        client.put(pageFiles[k - 1], files.remotePageName(k));
    qCInfo(lcNet).noquote() << "approval files of" << files.docNo() << "uploaded to" << server.host << folder << "("
                            << pageFiles.size() << "page images )";
}

} // namespace jrx::printing

#pragma once

#include "services/base/export.h"

#include <QString>
#include <QStringList>

namespace jrx::core {

// How the approval upload uses TLS: Auto = explicit TLS when the server
// offers it, Off = never, Required = refuse a server that does not offer it.
enum class FtpTlsMode { Auto, Off, Required };

// What stands between the library and the database server: None = the
// server itself (or a pooler that gives each client a server connection for
// its whole session), Transaction = a pooler that hands each transaction the
// next free server connection, so nothing may be kept on one between them.
enum class DbPooler { None, Transaction };

// The settings of one deployment. Each comes from an environment variable,
// else from jrxlib.ini in the program folder (the host's working directory),
// else from its default:
//
//   field                  variable                 jrxlib.ini             default
//   dbUser                 JRX_DB_USER              [database] user        "jrx"
//   dbPassword             JRX_DB_PASSWORD          [database] password    none
//   dbServer               JRX_DB_SERVER            [database] server      "localhost"
//   dbPooler               JRX_DB_POOLER            [database] pooler      none (none|transaction)
//   dbPort                 JRX_DB_PORT              [database] port        the kind's: 5432 PGSQL, 1433 MSSQL
//   dbCallTimeoutSec       JRX_DB_CALL_TIMEOUT      [database] call_timeout   30
//   dbKeepaliveIdleSec     JRX_DB_KEEPALIVE_IDLE    [database] keepalive_idle 10
//   approvalDir            JRX_APPROVAL_DIR         [approval] folder      <program folder>/FTP2010/
//   ftpTls                 JRX_FTP_TLS              [ftp] tls              auto (auto|off|required)
//   ftpConnectTimeoutSec   JRX_FTP_CONNECT_TIMEOUT  [ftp] connect_timeout  15
//   ftpTransferTimeoutSec  JRX_FTP_TRANSFER_TIMEOUT [ftp] transfer_timeout 60
//   mailTimeoutSec         JRX_MAIL_TIMEOUT         [mail] timeout         30
//   ftpCaFile              JRX_FTP_CA_FILE          [ftp] ca_file          none (the system's trusted CAs)
//   logFile                JRX_LOG_FILE             [log] file             none (standard error only)
//
// jrxlib.ini is read as written (settings_file.h): a value is everything
// after the first "=", blanks around it removed, and may be wrapped in double
// quotes to keep them. A value that cannot be read (a timeout that is not a
// positive whole number, a port outside 1 to 65535, an unknown TLS or pooler
// mode) falls back to the default and is logged as a warning, as is a line of
// jrxlib.ini that cannot be read.
// dbPassword is never logged, shown or put in an error message.
struct DeploymentSettings {
    QString dbUser = QStringLiteral("jrx");
    QString dbPassword;
    QString dbServer = QStringLiteral("localhost"); // the connections' server before their first connect
    DbPooler dbPooler = DbPooler::None;
    int dbPort = 0; // 0: the port of the database kind
    // A till must come back within about a minute: a statement unanswered
    // this long is cancelled and reported, and a dead TCP link is noticed
    // after this idle time and three probes a third of it apart.
    int dbCallTimeoutSec = 30;
    int dbKeepaliveIdleSec = 10;
    QString approvalDir; // always ends in "/"
    FtpTlsMode ftpTls = FtpTlsMode::Auto;
    int ftpConnectTimeoutSec = 15;
    int ftpTransferTimeoutSec = 60;
    int mailTimeoutSec = 30; // the longest the mail endpoint may take to answer
    QString ftpCaFile; // certificates trusted for the FTP server's TLS, besides the system's
    QString logFile;

    // What could not be read, one line each (never a value that may be
    // secret: a line of jrxlib.ini is named by its number).
    QStringList warnings;
};

// The settings in force. Read on first use from the current working
// directory, logging their warnings; the start-up reads them again when the
// library is loaded. Exported, so the user interface's library reads the
// services' settings.
JRX_EXPORT const DeploymentSettings& deploymentSettings();

// Reads the settings afresh (environment, then programFolder/jrxlib.ini) and
// puts them in force. An empty programFolder means the working directory.
// Logs nothing: the caller logs the warnings once its log file is open.
const DeploymentSettings& reloadDeploymentSettings(const QString& programFolder = {});

// Writes each of settings.warnings to the log (jrx.ui) as a warning.
void logSettingsWarnings(const DeploymentSettings& settings);

} // namespace jrx::core

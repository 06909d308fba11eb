#include "services/core/deployment_settings.h"

#include "services/base/logging.h"
#include "services/core/settings_file.h"

#include <QDir>

#include <optional>
#include <utility>
#include <vector>

namespace jrx::core {

namespace {

// One setting's two sources; the environment wins so an operator can
// override a shipped jrxlib.ini for one run.
class SettingSource {
public:
    explicit SettingSource(const QString& programFolder)
        : m_ini(SettingsFile::read(QDir(programFolder).filePath(QStringLiteral("jrxlib.ini"))))
    {
    }

    QStringList unreadableLines() const { return m_ini.unreadableLines(); }

    std::optional<QString> value(const char* variable, const char* iniKey) const
    {
        if (qEnvironmentVariableIsSet(variable))
            return qEnvironmentVariable(variable);
        const QString key = QString::fromLatin1(iniKey);
        if (m_ini.contains(key))
            return m_ini.value(key);
        return std::nullopt;
    }

private:
    SettingsFile m_ini;
};

void readText(const SettingSource& source, const char* variable, const char* iniKey, QString& field)
{
    if (const auto text = source.value(variable, iniKey))
        field = *text;
}

void readSeconds(const SettingSource& source, const char* variable, const char* iniKey, int& field,
                 QStringList& warnings)
{
    const auto text = source.value(variable, iniKey);
    if (!text)
        return;
    bool ok = false;
    const int seconds = text->trimmed().toInt(&ok);
    if (ok && seconds > 0)
        field = seconds;
    else
        warnings << QStringLiteral("deployment setting %1: \"%2\" is not a positive number of seconds; using %3")
                        .arg(QLatin1String(variable), *text)
                        .arg(field);
}

void readPort(const SettingSource& source, int& field, QStringList& warnings)
{
    const auto text = source.value("JRX_DB_PORT", "database/port");
    if (!text)
        return;
    bool ok = false;
    const int port = text->trimmed().toInt(&ok);
    if (ok && port >= 1 && port <= 65535)
        field = port;
    else
        warnings << QStringLiteral(
                        "deployment setting JRX_DB_PORT: \"%1\" is not a port from 1 to 65535; using the "
                        "port of the database kind")
                        .arg(*text);
}

// A setting that names one of a few modes, letter case and blanks aside. An
// unknown name keeps the field as it was (its default), with a warning.
template <typename Mode>
void readMode(const SettingSource& source, const char* variable, const char* iniKey,
              const std::vector<std::pair<QString, Mode>>& modes, Mode& field, QStringList& warnings)
{
    const auto text = source.value(variable, iniKey);
    if (!text)
        return;
    const QString given = text->trimmed().toLower();
    QStringList names;
    QString kept;
    for (const auto& [name, mode] : modes) {
        if (name == given) {
            field = mode;
            return;
        }
        names.append(name);
        if (mode == field)
            kept = name;
    }
    const QString choices =
        names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ") + names.constLast();
    warnings << QStringLiteral("deployment setting %1: \"%2\" is not %3; using %4")
                    .arg(QLatin1String(variable), *text, choices, kept);
}

QString withTrailingSlash(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

DeploymentSettings readSettings(const QString& programFolder)
{
    const QString folder = programFolder.isEmpty() ? QDir::currentPath() : programFolder;
    const SettingSource source(folder);
    DeploymentSettings settings;
    settings.warnings = source.unreadableLines();
    readText(source, "JRX_DB_USER", "database/user", settings.dbUser);
    readText(source, "JRX_DB_PASSWORD", "database/password", settings.dbPassword);
    readText(source, "JRX_DB_SERVER", "database/server", settings.dbServer);
    readMode(source, "JRX_DB_POOLER", "database/pooler",
             {{QStringLiteral("none"), DbPooler::None}, {QStringLiteral("transaction"), DbPooler::Transaction}},
             settings.dbPooler, settings.warnings);
    readPort(source, settings.dbPort, settings.warnings);
    readSeconds(source, "JRX_DB_CALL_TIMEOUT", "database/call_timeout", settings.dbCallTimeoutSec, settings.warnings);
    readSeconds(source, "JRX_DB_KEEPALIVE_IDLE", "database/keepalive_idle", settings.dbKeepaliveIdleSec,
                settings.warnings);
    settings.approvalDir = QDir(folder).filePath(QStringLiteral("FTP2010"));
    readText(source, "JRX_APPROVAL_DIR", "approval/folder", settings.approvalDir);
    settings.approvalDir = withTrailingSlash(settings.approvalDir);
    readMode(source, "JRX_FTP_TLS", "ftp/tls",
             {{QStringLiteral("auto"), FtpTlsMode::Auto},
              {QStringLiteral("off"), FtpTlsMode::Off},
              {QStringLiteral("required"), FtpTlsMode::Required}},
             settings.ftpTls, settings.warnings);
    readSeconds(source, "JRX_FTP_CONNECT_TIMEOUT", "ftp/connect_timeout", settings.ftpConnectTimeoutSec,
                settings.warnings);
    readSeconds(source, "JRX_FTP_TRANSFER_TIMEOUT", "ftp/transfer_timeout", settings.ftpTransferTimeoutSec,
                settings.warnings);
    readSeconds(source, "JRX_MAIL_TIMEOUT", "mail/timeout", settings.mailTimeoutSec, settings.warnings);
    readText(source, "JRX_FTP_CA_FILE", "ftp/ca_file", settings.ftpCaFile);
    readText(source, "JRX_LOG_FILE", "log/file", settings.logFile);
    return settings;
}

std::optional<DeploymentSettings>& current()
{
    static std::optional<DeploymentSettings> settings;
    return settings;
}

} // namespace

const DeploymentSettings& deploymentSettings()
{
    if (!current()) {
        current() = readSettings({});
        logSettingsWarnings(*current());
    }
    return *current();
}

void logSettingsWarnings(const DeploymentSettings& settings)
{
    for (const QString& warning : settings.warnings)
        qCWarning(lcUi).noquote() << warning;
}

const DeploymentSettings& reloadDeploymentSettings(const QString& programFolder)
{
    current() = readSettings(programFolder);
    return *current();
}

} // namespace jrx::core

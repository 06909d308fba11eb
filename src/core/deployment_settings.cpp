#include "core/deployment_settings.h"

#include "platform/base/logging.h"

#include <QDir>
#include <QSettings>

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
        : m_ini(QDir(programFolder).filePath(QStringLiteral("jrxlib.ini")), QSettings::IniFormat)
    {
    }

    std::optional<QString> value(const char* variable, const char* iniKey) const
    {
        if (qEnvironmentVariableIsSet(variable))
            return qEnvironmentVariable(variable);
        const QString key = QString::fromLatin1(iniKey);
        if (m_ini.contains(key))
            return m_ini.value(key).toString();
        return std::nullopt;
    }

private:
    QSettings m_ini;
};

void readText(const SettingSource& source, const char* variable, const char* iniKey, QString& field)
{
    if (const auto text = source.value(variable, iniKey))
        field = *text;
}

void readSeconds(const SettingSource& source, const char* variable, const char* iniKey, int& field)
{
    const auto text = source.value(variable, iniKey);
    if (!text)
        return;
    bool ok = false;
    const int seconds = text->trimmed().toInt(&ok);
    if (ok && seconds > 0)
        field = seconds;
    else
        qCWarning(jrx::lcNet, "deployment setting %s: \"%s\" is not a positive number of seconds; using %d", variable,
                  qUtf8Printable(*text), field);
}

void readPort(const SettingSource& source, int& field)
{
    const auto text = source.value("JRX_DB_PORT", "database/port");
    if (!text)
        return;
    bool ok = false;
    const int port = text->trimmed().toInt(&ok);
    if (ok && port >= 1 && port <= 65535)
        field = port;
    else
        qCWarning(jrx::lcDb,
                  "deployment setting JRX_DB_PORT: \"%s\" is not a port from 1 to 65535; using the port of "
                  "the database kind",
                  qUtf8Printable(*text));
}

// A setting that names one of a few modes, letter case and blanks aside. An
// unknown name keeps the field as it was (its default), with a warning in the
// log of the part that uses the setting.
template <typename Mode>
void readMode(const SettingSource& source, const QLoggingCategory& (*category)(), const char* variable,
              const char* iniKey, const std::vector<std::pair<QString, Mode>>& modes, Mode& field)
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
    qCWarning(category, "deployment setting %s: \"%s\" is not %s; using %s", variable, qUtf8Printable(*text),
              qUtf8Printable(choices), qUtf8Printable(kept));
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
    readText(source, "JRX_DB_USER", "database/user", settings.dbUser);
    readText(source, "JRX_DB_PASSWORD", "database/password", settings.dbPassword);
    readText(source, "JRX_DB_SERVER", "database/server", settings.dbServer);
    readMode(source, jrx::lcDb, "JRX_DB_POOLER", "database/pooler",
             {{QStringLiteral("none"), DbPooler::None}, {QStringLiteral("transaction"), DbPooler::Transaction}},
             settings.dbPooler);
    readPort(source, settings.dbPort);
    settings.approvalDir = QDir(folder).filePath(QStringLiteral("FTP2010"));
    readText(source, "JRX_APPROVAL_DIR", "approval/folder", settings.approvalDir);
    settings.approvalDir = withTrailingSlash(settings.approvalDir);
    readMode(source, jrx::lcNet, "JRX_FTP_TLS", "ftp/tls",
             {{QStringLiteral("auto"), FtpTlsMode::Auto},
              {QStringLiteral("off"), FtpTlsMode::Off},
              {QStringLiteral("required"), FtpTlsMode::Required}},
             settings.ftpTls);
    readSeconds(source, "JRX_FTP_CONNECT_TIMEOUT", "ftp/connect_timeout", settings.ftpConnectTimeoutSec);
    readSeconds(source, "JRX_FTP_TRANSFER_TIMEOUT", "ftp/transfer_timeout", settings.ftpTransferTimeoutSec);
    readText(source, "JRX_FTP_CA_FILE", "ftp/ca_file", settings.ftpCaFile);
    readText(source, "JRX_LOG_FILE", "log/file", settings.logFile);
    return settings;
}

// A static inside a function is built on first use, so other static objects may call this during
// start-up. An empty optional means that nothing has been read yet.
std::optional<DeploymentSettings>& current()
{
    static std::optional<DeploymentSettings> settings;
    return settings;
}

} // namespace

const DeploymentSettings& deploymentSettings()
{
    if (!current())
        current() = readSettings({});
    return *current();
}

const DeploymentSettings& reloadDeploymentSettings(const QString& programFolder)
{
    // Assigns into the same static object, so references handed out earlier stay valid and show
    // the new values.
    current() = readSettings(programFolder);
    return *current();
}

} // namespace jrx::core

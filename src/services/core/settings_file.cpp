#include "services/core/settings_file.h"

#include <QFile>
#include <QStringList>

namespace jrx::core {

namespace {

QString unquoted(const QString& value)
{
    const QString trimmed = value.trimmed();
    if (trimmed.size() >= 2 && trimmed.startsWith(u'"') && trimmed.endsWith(u'"'))
        return trimmed.mid(1, trimmed.size() - 2);
    return trimmed;
}

bool isComment(const QString& line)
{
    return line.startsWith(u';') || line.startsWith(u'#');
}

} // namespace

SettingsFile SettingsFile::read(const QString& path)
{
    SettingsFile settings;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return settings;
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    QString section;
    for (qsizetype number = 1; number <= lines.size(); ++number) {
        QString line = lines[number - 1];
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || isComment(trimmed))
            continue;
        if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
            section = trimmed.mid(1, trimmed.size() - 2).trimmed().toLower();
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        const QString key = equals < 0 ? QString() : line.left(equals).trimmed().toLower();
        if (key.isEmpty()) {
            settings.m_unreadable << QStringLiteral(
                                         "%1 line %2 cannot be read (neither [section] nor key=value); "
                                         "it is ignored")
                                         .arg(path)
                                         .arg(number);
            continue;
        }
        settings.m_values.insert(section + u'/' + key, unquoted(line.mid(equals + 1)));
    }
    return settings;
}

bool SettingsFile::contains(const QString& key) const
{
    return m_values.contains(key.toLower());
}

QString SettingsFile::value(const QString& key) const
{
    return m_values.value(key.toLower());
}

} // namespace jrx::core

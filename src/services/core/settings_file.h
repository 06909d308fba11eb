#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace jrx::core {

// The values of a settings file such as jrxlib.ini, read as written:
//
//   [section]          starts a section
//   key=value          the value is everything after the first "=", with
//                      blanks around it removed; nothing in it is special
//                      (";", ",", "\", "#" and quotes inside are kept)
//   key="  value "     a value wrapped in double quotes keeps everything
//                      between the outer pair, blanks and quotes included
//   ; text, # text     a comment when it starts the line
//
// Section and key names ignore letter case. Blank lines are skipped; a later
// line for the same key wins. A line that is none of these is skipped, and
// unreadableLines() names the file and its number, never its text (it may
// hold a password). The file is read as UTF-8; a missing or unreadable file
// gives no values.
class SettingsFile {
public:
    static SettingsFile read(const QString& path);

    // The value of `key` ("section/name"), or nothing when the file has none.
    bool contains(const QString& key) const;
    QString value(const QString& key) const;

    // One message per line that could not be read, for the log.
    const QStringList& unreadableLines() const { return m_unreadable; }

private:
    QHash<QString, QString> m_values; // keys "section/name", lower case
    QStringList m_unreadable;
};

} // namespace jrx::core

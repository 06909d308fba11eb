#pragma once

#include <QString>
#include <optional>

namespace jrx::core {

// The files of the host program's folder that name the database kind
// ("PGSQL" or "MSSQL") and the database server, each on its first line.
inline const QString kDatabaseKindFile = QStringLiteral("databasetype.dat");
inline const QString kServerFile = QStringLiteral("Server.Dat");

// The folder the host program runs in, trimmed and ending in "/": where the
// kind and server files are.
QString programFolder();

// The first line of a text file in the system's 8-bit encoding, without its
// line end; nothing when the file cannot be opened.
std::optional<QString> readFirstLine(const QString& path);

} // namespace jrx::core

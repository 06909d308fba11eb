#pragma once

#include <QString>
#include <optional>

namespace jrx::core {

// The folder the host program runs in, trimmed and ending in "/": where the
// kind and server files (databasetype.dat, Server.Dat) are.
QString programFolder();

// The first line of a text file in the system's 8-bit encoding, without its
// line end; nothing when the file cannot be opened.
std::optional<QString> readFirstLine(const QString& path);

} // namespace jrx::core

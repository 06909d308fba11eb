#pragma once

#include <QStringList>

namespace jrx::db {

// What a statement does, as far as its text tells, for the rules on a lost
// session: a Read changes nothing on the server, so it may run again; Begin,
// Commit and Rollback open or end the session's transaction; Other may do
// anything. Only a statement of one command is a Read, Begin, Commit or
// Rollback; "rollback to savepoint", "commit and chain" and a BEGIN with
// modes ("isolation level serializable") are Other.
enum class StatementKind { Other, Read, Begin, Commit, Rollback };

// The kind of a statement given as its tokens outside quotes and comments:
// words (numbers included) in lower case, every other character but blanks
// on its own, a quoted identifier as '"'.
StatementKind kindOfStatement(const QStringList& tokens);

} // namespace jrx::db

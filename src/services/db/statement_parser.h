#pragma once

#include "services/db/statement_kind.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace jrx::db {

// A statement split at its ":name" parameters. Text between parameters is kept
// as written; each occurrence refers to a parameter by index, and a name used
// several times (in any letter case) is one parameter.
struct ParsedStatement {
    struct Piece {
        QString text; // the text before the parameter
        int param = -1; // index into names, -1 for the trailing text
    };
    std::vector<Piece> pieces;
    QStringList names; // as first written
    StatementKind kind = StatementKind::Other;

    bool isBlank() const;
    int indexOf(const QString& name) const; // -1 when the statement has no such parameter

    // The statement with each occurrence replaced by what placeholder(index,
    // occurrence) gives, e.g. "$1" for PostgreSQL or "?" for ODBC.
    template <typename Placeholder>
    QString render(Placeholder placeholder) const
    {
        QString out;
        int occurrence = 0;
        for (const Piece& piece : pieces) {
            out += piece.text;
            if (piece.param >= 0)
                out += placeholder(piece.param, occurrence++);
        }
        return out;
    }
    std::vector<int> occurrences() const; // the parameter index of each occurrence, in order
};

// Finds the parameters of a statement. Not parameters: "::" casts, ":=",
// anything inside quoted strings ('..', E'..', $tag$..$tag$), quoted
// identifiers ("..") and comments (-- and /* */), which also say nothing of
// the statement's kind.
ParsedStatement parseStatement(const QString& statement);

} // namespace jrx::db

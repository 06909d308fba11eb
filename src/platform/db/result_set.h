#pragma once

#include "platform/db/value.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>
#include <vector>

namespace jrx::db {

// One value as a driver fetched it: the server's text form (binary values as
// bytes), or NULL.
struct Cell {
    QString text;
    QByteArray bytes; // Binary columns only
    bool null = true;
    // The text read as a date, kept from the first such read: services read
    // the same date fields of a kept result on every call.
    mutable std::optional<TDateTime> asDate;

    static Cell ofText(QString value) { return {std::move(value), {}, false, {}}; }
    static Cell ofBytes(QByteArray value) { return {{}, std::move(value), false, {}}; }
};

struct Column {
    QString name;   // as the server names it
    FieldKind kind;
};

// A whole result, fetched at once.
struct ResultSet {
    std::vector<Column> columns;
    std::vector<std::vector<Cell>> rows;

    void addColumn(const QString& name, FieldKind kind);
    int indexOf(const QString& name) const; // any letter case; the first of equal names; -1 when absent

private:
    QHash<QString, int> m_index; // lower-case name -> column
};

} // namespace jrx::db

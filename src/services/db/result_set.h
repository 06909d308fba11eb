#pragma once

#include "services/db/names.h"
#include "services/db/value.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>
#include <unordered_map>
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
    QString name; // as the server names it
    FieldKind kind;
};

// A whole result, fetched at once.
struct ResultSet {
    std::vector<Column> columns;
    std::vector<std::vector<Cell>> rows;

    void addColumn(const QString& name, FieldKind kind);
    int indexOf(QStringView name) const; // any letter case; the first of equal names; -1 when absent

private:
    struct NameHash {
        using is_transparent = void;
        size_t operator()(QStringView name) const noexcept { return nameHash(name); }
    };
    struct NameEqual {
        using is_transparent = void;
        bool operator()(QStringView a, QStringView b) const noexcept { return sameName(a, b); }
    };
    std::unordered_map<QString, int, NameHash, NameEqual> m_index;
};

} // namespace jrx::db

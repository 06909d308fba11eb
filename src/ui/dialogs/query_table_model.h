#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace jrx::db {
class Query;
}

// The rows of a query as a Qt table, for a read-only grid.
//
// The query keeps its own current row, which the dialogs read when the user
// chooses; a grid drawing cells must not move it. So the model takes a copy
// of every field of every row in refresh() and serves cells from that copy.
// Call refresh() whenever the query has been opened or closed.
//
// Columns: by default every field of the result, titled with its name. A
// column list (entries "field<TAB>width<TAB>title", width in characters)
// restricts and orders them, as a data grid's registered columns do.
//
// The model does not own the query; the query must outlive it.
namespace jrx::dialogs {

class QueryTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit QueryTableModel(jrx::db::Query* query, QObject* parent = nullptr);

    // The value to sort a column by (number, date or text as the field is).
    static constexpr int SortRole = Qt::UserRole;

    void refresh();

    // The registered columns; an empty list shows every field.
    QStringList& columnList() { return m_columnList; }
    // Applies columnList() to the columns shown. A field the result lacks
    // gives an empty column; a width that is not a number counts as none.
    void applyColumnList();
    // Width in characters of a shown column; 0 when the list gives none.
    int columnWidthChars(int column) const;

    // Fields of a copied row, by name without regard to letter case, whether
    // shown or not. fieldText is empty for a field the result lacks.
    bool hasField(const QString& name) const;
    QString fieldText(int row, const QString& name) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Column {
        int field = -1; // index into m_fieldNames; -1 when the result lacks it
        QString title;
        int widthChars = 0;
    };
    struct Cell {
        QString text;
        QVariant sortValue;
    };

    int fieldIndex(const QString& name) const;
    void buildColumns();

    jrx::db::Query* m_query;
    QStringList m_columnList;
    QStringList m_fieldNames;
    QList<QList<Cell>> m_rows;
    QList<Column> m_columns;
};

} // namespace jrx::dialogs

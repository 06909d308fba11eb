#include "ui/dialogs/query_table_model.h"

#include "services/db/query.h"

namespace jrx::dialogs {

QueryTableModel::QueryTableModel(jrx::db::Query* query, QObject* parent) : QAbstractTableModel(parent), m_query(query)
{
}

void QueryTableModel::refresh()
{
    beginResetModel();
    m_fieldNames.clear();
    m_rows.clear();
    if (m_query->active()) {
        for (int f = 0; f < m_query->fieldCount(); ++f)
            m_fieldNames << m_query->fieldName(f);
        const int current = m_query->recNo();
        for (int r = 0; r < m_query->recordCount(); ++r) {
            m_query->moveTo(r);
            QList<Cell> row;
            for (int f = 0; f < m_fieldNames.size(); ++f)
                row.append({m_query->fieldText(f), m_query->fieldValue(f)});
            m_rows.append(row);
        }
        if (current >= 0)
            m_query->moveTo(current);
    }
    buildColumns();
    endResetModel();
}

void QueryTableModel::applyColumnList()
{
    beginResetModel();
    buildColumns();
    endResetModel();
}

void QueryTableModel::buildColumns()
{
    m_columns.clear();
    if (m_columnList.isEmpty()) {
        for (int f = 0; f < m_fieldNames.size(); ++f)
            m_columns.append({f, m_fieldNames.at(f), 0});
        return;
    }
    for (const QString& entry : m_columnList) {
        const QStringList parts = entry.split(QLatin1Char('\t'));
        const QString name = parts.value(0);
        m_columns.append({fieldIndex(name), parts.size() > 2 ? parts.at(2) : name, parts.value(1).toInt()});
    }
}

int QueryTableModel::fieldIndex(const QString& name) const
{
    for (int f = 0; f < m_fieldNames.size(); ++f)
        if (m_fieldNames.at(f).compare(name, Qt::CaseInsensitive) == 0)
            return f;
    return -1;
}

int QueryTableModel::columnWidthChars(int column) const
{
    return m_columns.value(column).widthChars;
}

bool QueryTableModel::hasField(const QString& name) const
{
    return fieldIndex(name) >= 0;
}

QString QueryTableModel::fieldText(int row, const QString& name) const
{
    const int f = fieldIndex(name);
    if (f < 0 || row < 0 || row >= m_rows.size())
        return {};
    return m_rows.at(row).at(f).text;
}

int QueryTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int QueryTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant QueryTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != SortRole))
        return {};
    const int f = m_columns.at(index.column()).field;
    if (f < 0)
        return {};
    const Cell& cell = m_rows.at(index.row()).at(f);
    return role == SortRole ? cell.sortValue : QVariant(cell.text);
}

QVariant QueryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_columns.size())
        return {};
    return m_columns.at(section).title;
}

} // namespace jrx::dialogs

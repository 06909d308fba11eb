#include "engine/data/dataset.h"

namespace jrx::report {

TableRows copyRows(Dataset& dataset)
{
    TableRows copy;
    for (int f = 0; f < dataset.fieldCount(); ++f)
        copy.fields << dataset.fieldName(f);
    const int current = dataset.recNo();
    copy.rows.reserve(dataset.rowCount());
    for (int r = 0; r < dataset.rowCount(); ++r) {
        dataset.moveTo(r);
        QVariantList row;
        row.reserve(copy.fields.size());
        for (int f = 0; f < copy.fields.size(); ++f)
            row << dataset.value(f);
        copy.rows << std::move(row);
    }
    dataset.moveTo(current < 0 ? dataset.rowCount() : current);
    return copy;
}

TableDataset::TableDataset(QStringList fields, QList<QVariantList> rows)
    : m_data(std::make_shared<const TableRows>(TableRows{std::move(fields), std::move(rows)}))
{
}

TableDataset::TableDataset(std::shared_ptr<const TableRows> rows) : m_data(std::move(rows))
{
}

void TableDataset::show(std::shared_ptr<const TableRows> rows)
{
    m_data = std::move(rows);
    m_row = 0;
}

int TableDataset::fieldIndex(const QString& name) const
{
    for (int i = 0; i < m_data->fields.size(); ++i)
        if (m_data->fields[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant TableDataset::value(int field) const
{
    if (field < 0 || eof() || field >= m_data->rows[m_row].size())
        return {};
    return m_data->rows[m_row][field];
}

} // namespace jrx::report

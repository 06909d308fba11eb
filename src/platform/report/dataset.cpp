/*
 * Finds fields by name and reads values for rows held in memory.
 */
#include "platform/report/dataset.h"

namespace jrx::report {

TableDataset::TableDataset(QStringList fields, QList<QVariantList> rows)
    : m_fields(std::move(fields)), m_rows(std::move(rows))
{
}

int TableDataset::fieldIndex(const QString& name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant TableDataset::value(int field) const
{
    // eof() is tested before the row is indexed; a row shorter than the field list gives an
    // invalid value for its missing fields.
    if (field < 0 || eof() || field >= m_rows[m_row].size())
        return {};
    return m_rows[m_row][field];
}

} // namespace jrx::report

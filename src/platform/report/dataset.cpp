#include "platform/report/dataset.h"

namespace jrx::report {

TableDataset::TableDataset(QStringList fields, QList<QVariantList> rows)
    : m_fields(std::move(fields)), m_rows(std::move(rows))
{
}

int TableDataset::column(const QString& name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant TableDataset::value(const QString& name) const
{
    const int c = column(name);
    if (c < 0 || eof() || c >= m_rows[m_row].size())
        return {};
    return m_rows[m_row][c];
}

} // namespace jrx::report

#include "engine/data/report_query.h"

#include "engine/template/template.h"
#include "services/db/query.h"

namespace jrx::report {

ReportQuery::ReportQuery(const QueryDef& def, db::Connection& connection)
    : m_query(std::make_unique<db::Query>()), m_dataset(std::make_unique<QueryDataset>(*m_query))
{
    m_query->setConnection(&connection);
    m_query->setSql(def.sql);
}

ReportQuery::~ReportQuery() = default;

namespace {

db::Value toDbValue(const Value& v)
{
    switch (v.kind()) {
    case Value::Kind::Null:
        return std::monostate();
    case Value::Kind::Bool:
        return QString(v.toBool() ? QStringLiteral("Y") : QStringLiteral("N"));
    case Value::Kind::Integer:
        return int64_t(v.toInteger());
    case Value::Kind::Float:
        return v.toFloat();
    case Value::Kind::DateTime:
        return v.toDateTime();
    case Value::Kind::Text:
    case Value::Kind::Bytes:
        return v.toText();
    }
    return std::monostate();
}

} // namespace

void ReportQuery::run(const std::vector<std::pair<QString, Value>>& params)
{
    m_query->close();
    for (const auto& [name, value] : params)
        m_query->setParam(name, toDbValue(value));
    m_query->open();
}

void QueryDataset::first()
{
    m_query.first();
}
void QueryDataset::next()
{
    m_query.next();
}
bool QueryDataset::eof() const
{
    return m_query.eof();
}
int QueryDataset::rowCount() const
{
    return m_query.recordCount();
}
int QueryDataset::recNo() const
{
    return m_query.recNo();
}

void QueryDataset::moveTo(int row)
{
    m_query.moveTo(row);
}
int QueryDataset::fieldIndex(const QString& name) const
{
    return m_query.hasField(name) ? m_query.fieldIndex(name) : -1;
}

int QueryDataset::fieldCount() const
{
    return m_query.fieldCount();
}

QString QueryDataset::fieldName(int field) const
{
    return m_query.fieldName(field);
}

QVariant QueryDataset::value(int field) const
{
    if (m_query.eof())
        return {};
    return m_query.fieldValue(field);
}

} // namespace jrx::report

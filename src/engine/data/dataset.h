#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace jrx::db {
class Query;
}

namespace jrx::report {

// Rows a report reads by name. Fields are found by name once, without regard
// to letter case, and then read by their index: a dataset keeps its fields
// (names and order) while a report is prepared, also when it is opened again.
// A NULL, and a field read while there is no current row, is an invalid
// QVariant (the report reads it as 0, empty text or false). Values are
// QString, integers, double, bool, QDateTime or QByteArray (pictures).
class Dataset {
public:
    virtual ~Dataset() = default;
    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;
    virtual int rowCount() const = 0;
    virtual int recNo() const = 0; // 0-based current row
    virtual void moveTo(int row) = 0; // row may be rowCount() (past the end)
    virtual int fieldIndex(const QString& name) const = 0; // -1 when there is none of that name
    virtual int fieldCount() const = 0;
    virtual QString fieldName(int field) const = 0;
    virtual QVariant value(int field) const = 0;
};

// Rows held in memory: field names and one list of values per row.
struct TableRows {
    QStringList fields;
    QList<QVariantList> rows;
};

// The rows of `dataset` as they are now, copied into memory; its current row
// is left where it was.
TableRows copyRows(Dataset& dataset);

// A dataset over an open query the caller keeps: the report moves the query's
// current row. The query must outlive the report's preparation.
class QueryDataset : public Dataset {
public:
    explicit QueryDataset(db::Query& query) : m_query(query) { }

    void first() override;
    void next() override;
    bool eof() const override;
    int rowCount() const override;
    int recNo() const override;
    void moveTo(int row) override;
    int fieldIndex(const QString& name) const override;
    int fieldCount() const override;
    QString fieldName(int field) const override;
    QVariant value(int field) const override;

private:
    db::Query& m_query;
};

// Rows held in memory, for hosts and tests that have no query at hand, and
// for rows read ahead of a preparation. The rows are shared, never changed:
// datasets on other threads may read the same rows at once.
class TableDataset : public Dataset {
public:
    TableDataset(QStringList fields, QList<QVariantList> rows);
    explicit TableDataset(std::shared_ptr<const TableRows> rows);

    // Shows other rows, from the first; their fields must be the same as
    // before, in the same order, once a report has read a field.
    void show(std::shared_ptr<const TableRows> rows);

    void first() override { m_row = 0; }
    void next() override { ++m_row; }
    bool eof() const override { return m_row >= m_data->rows.size(); }
    int rowCount() const override { return int(m_data->rows.size()); }
    int recNo() const override { return int(m_row); }
    void moveTo(int row) override { m_row = row; }
    int fieldIndex(const QString& name) const override;
    int fieldCount() const override { return int(m_data->fields.size()); }
    QString fieldName(int field) const override { return m_data->fields.value(field); }
    QVariant value(int field) const override;

private:
    std::shared_ptr<const TableRows> m_data; // never null
    qsizetype m_row = 0;
};

} // namespace jrx::report

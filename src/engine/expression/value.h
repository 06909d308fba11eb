#pragma once

#include "services/base/date_time.h"

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QVariant>
#include <variant>

namespace jrx::report {

// The value of a report expression. Null stands for a database NULL, a field
// read while its dataset has no row, and a host function that returned
// nothing; it reads as 0, empty text or false, the way the host suite reads
// NULLs everywhere.
class Value {
public:
    enum class Kind { Null, Bool, Integer, Float, Text, DateTime, Bytes };

    Value() = default;
    Value(bool v) : m_data(v) { }
    Value(qint64 v) : m_data(v) { }
    Value(int v) : m_data(qint64(v)) { }
    Value(double v) : m_data(v) { }
    Value(const QString& v) : m_data(v) { }
    Value(TDateTime v) : m_data(v) { }
    Value(const QByteArray& v) : m_data(v) { }

    // QDate and QDateTime become date-times, byte arrays binary values,
    // other types their closest kind; an invalid QVariant is Null.
    static Value fromVariant(const QVariant& v);
    QVariant toVariant() const;

    Kind kind() const { return Kind(m_data.index()); }
    bool isNull() const { return kind() == Kind::Null; }
    bool isNumber() const { return kind() == Kind::Integer || kind() == Kind::Float; }

    bool toBool() const;
    // Floats are truncated toward zero; raises jrx::Error for NaN, the
    // infinities and floats beyond the 64-bit range.
    qint64 toInteger() const;
    double toFloat() const; // text that is no number reads as 0
    TDateTime toDateTime() const;
    QByteArray toBytes() const;
    // The general display form: numbers with up to 15 significant digits and
    // no thousands separator, dates as dd/mm/yyyy (with the time when it is
    // not midnight), booleans as True/False.
    QString toText() const;

    // The same kind and the same value (a NaN equals nothing).
    bool operator==(const Value& other) const { return m_data == other.m_data; }

private:
    std::variant<std::monostate, bool, qint64, double, QString, TDateTime, QByteArray> m_data;
};

// A colour written as an expression's value: a text "#rrggbb" or a colour
// name, the empty text or "none" for no colour, or a number blue × 65536 +
// green × 256 + red as the host suite stores colours. Raises jrx::Error for
// anything else.
QColor colorFromValue(const Value& value);

} // namespace jrx::report

#include "engine/expression/value.h"

#include "engine/expression/date_format.h"
#include "services/base/error.h"
#include "services/base/number_text.h"

#include <QDateTime>
#include <cmath>

namespace jrx::report {

Value Value::fromVariant(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::UChar:
        return qint64(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return v.toDouble();
    case QMetaType::QDate:
        return TDateTime::fromDate(v.toDate());
    case QMetaType::QDateTime:
        return TDateTime::fromDateTime(v.toDateTime());
    case QMetaType::QByteArray:
        return v.toByteArray();
    default:
        return v.toString();
    }
}

QVariant Value::toVariant() const
{
    switch (kind()) {
    case Kind::Null:
        return {};
    case Kind::Bool:
        return std::get<bool>(m_data);
    case Kind::Integer:
        return std::get<qint64>(m_data);
    case Kind::Float:
        return std::get<double>(m_data);
    case Kind::Text:
        return std::get<QString>(m_data);
    case Kind::DateTime: {
        const TDateTime d = std::get<TDateTime>(m_data);
        return isShowableDate(d) ? QVariant(d.toDateTime()) : QVariant();
    }
    case Kind::Bytes:
        return std::get<QByteArray>(m_data);
    }
    return {};
}

bool Value::toBool() const
{
    switch (kind()) {
    case Kind::Bool:
        return std::get<bool>(m_data);
    case Kind::Integer:
        return std::get<qint64>(m_data) != 0;
    case Kind::Float:
        return std::get<double>(m_data) != 0;
    case Kind::Text: {
        const QString t = std::get<QString>(m_data).trimmed();
        return t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t == QLatin1String("Y") ||
            t == QLatin1String("1");
    }
    default:
        return false;
    }
}

double Value::toFloat() const
{
    switch (kind()) {
    case Kind::Bool:
        return std::get<bool>(m_data) ? 1 : 0;
    case Kind::Integer:
        return double(std::get<qint64>(m_data));
    case Kind::Float:
        return std::get<double>(m_data);
    case Kind::Text:
        return std::get<QString>(m_data).trimmed().toDouble();
    case Kind::DateTime:
        return std::get<TDateTime>(m_data).value();
    default:
        return 0;
    }
}

qint64 Value::toInteger() const
{
    if (kind() == Kind::Integer)
        return std::get<qint64>(m_data);
    const double f = std::trunc(toFloat());
    // -2^63 <= f < 2^63: both bounds are exact doubles. Anything else has no
    // whole number, and a made-up one (0, or a wrapped one) would be shown.
    if (!(f >= -9223372036854775808.0 && f < 9223372036854775808.0))
        throw Error(QStringLiteral("%1 is too large for a whole number").arg(formatGeneral(f)));
    return qint64(f);
}

TDateTime Value::toDateTime() const
{
    if (kind() == Kind::DateTime)
        return std::get<TDateTime>(m_data);
    if (kind() == Kind::Text) {
        const QDate d = QDate::fromString(std::get<QString>(m_data).trimmed(), QStringLiteral("dd/MM/yyyy"));
        return d.isValid() ? TDateTime::fromDate(d) : TDateTime();
    }
    return TDateTime(toFloat());
}

QByteArray Value::toBytes() const
{
    if (kind() == Kind::Bytes)
        return std::get<QByteArray>(m_data);
    return toText().toUtf8();
}

QString Value::toText() const
{
    switch (kind()) {
    case Kind::Null:
        return {};
    case Kind::Bool:
        return std::get<bool>(m_data) ? QStringLiteral("True") : QStringLiteral("False");
    case Kind::Integer:
        return QString::number(std::get<qint64>(m_data));
    case Kind::Float:
        return formatGeneral(std::get<double>(m_data));
    case Kind::Text:
        return std::get<QString>(m_data);
    case Kind::DateTime: {
        const TDateTime d = std::get<TDateTime>(m_data);
        const bool midnight = d.value() == std::floor(d.value());
        return formatDateTime(midnight ? QStringLiteral("dd/mm/yyyy") : QStringLiteral("dd/mm/yyyy hh:nn:ss"), d);
    }
    case Kind::Bytes:
        return QString::fromUtf8(std::get<QByteArray>(m_data));
    }
    return {};
}

QColor colorFromValue(const Value& value)
{
    if (value.isNumber()) {
        const qint64 bgr = value.toInteger();
        if (bgr < 0 || bgr > 0xFFFFFF)
            throw Error(QStringLiteral("%1 is no colour (blue × 65536 + green × 256 + red)").arg(value.toText()));
        return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int(bgr >> 16));
    }
    const QString text = value.toText().trimmed();
    if (text.isEmpty() || text == QLatin1String("none"))
        return QColor();
    const QColor color = QColor::fromString(text);
    if (!color.isValid())
        throw Error(QStringLiteral("\"%1\" is no colour (#rrggbb or a colour name)").arg(text));
    return color;
}

} // namespace jrx::report

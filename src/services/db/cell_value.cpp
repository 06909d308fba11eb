#include "services/db/cell_value.h"

#include "services/base/number_text.h"
#include "services/db/db_error.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <limits>
#include <optional>

namespace jrx::db {
namespace {

constexpr qint64 kMsPerDay = 86400000;

[[noreturn]] void notA(const QString& text, const char* what)
{
    throw DbError(QStringLiteral("'%1' is not a valid %2").arg(text, QLatin1String(what)));
}

// Wall-clock date and time as the stored day count; no zone is involved, so
// no local-time rule can move it.
TDateTime fromParts(QDate date, qint64 msOfDay)
{
    if (msOfDay >= kMsPerDay) { // rounding reached the next midnight
        date = date.addDays(1);
        msOfDay = 0;
    }
    return TDateTime::fromDateTime(
        QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(msOfDay)), Qt::UTC));
}

// "yyyy-MM-dd HH:mm:ss.zzz", written digit by digit: services send a date with
// nearly every call, and Qt's format strings go through the locale each time.
QString formatDateTime(TDateTime value)
{
    const WallClock clock = wallClock(value);
    QString text(23, u'0');
    QChar* out = text.data();
    const auto put = [&out](int number, int digits, char16_t after) {
        for (int i = digits - 1; i >= 0; --i, number /= 10)
            out[i] = QChar(u'0' + number % 10);
        out += digits;
        if (after)
            *out++ = QChar(after);
    };
    put(clock.date.year(), 4, u'-');
    put(clock.date.month(), 2, u'-');
    put(clock.date.day(), 2, u' ');
    put(clock.time.hour(), 2, u':');
    put(clock.time.minute(), 2, u':');
    put(clock.time.second(), 2, u'.');
    put(clock.time.msec(), 3, 0);
    return text;
}

// "7.0000" -> "7", "-0.50" -> "-0.5": numbers shown as the host suite shows them.
QString withoutTrailingZeros(const QString& number)
{
    if (!number.contains(u'.') || number.contains(u'e', Qt::CaseInsensitive))
        return number;
    qsizetype end = number.size();
    while (end > 0 && number[end - 1] == u'0')
        --end;
    if (end > 0 && number[end - 1] == u'.')
        --end;
    return number.left(end);
}

// A number in the server's text form, "." as the point whatever the
// process's locale; blank text is 0.
std::optional<long double> number(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0;
    return readNumber(trimmed);
}

// A whole number as the 32-bit integer a field reads as; one outside that
// range raises rather than wrapping to another number.
int32_t narrowed(long double value, const QString& text)
{
    if (!(value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max()))
        throw DbError(QStringLiteral("'%1' is outside the range of an integer value (%2 to %3)")
                          .arg(text)
                          .arg(std::numeric_limits<int32_t>::min())
                          .arg(std::numeric_limits<int32_t>::max()));
    return static_cast<int32_t>(value);
}

long double parseFloat(const QString& text)
{
    const std::optional<long double> value = number(text);
    if (!value)
        notA(text, "floating point value");
    return *value;
}

// The server's own form, "YYYY-MM-DD[ HH:MM:SS[.fraction]]", read digit by
// digit: date columns are read in loops, and this is most of their cost.
// Anything else (a zone, another layout) is left to the general reader.
std::optional<TDateTime> parseServerTimestamp(QStringView t)
{
    auto digits = [&](qsizetype from, qsizetype count, int& value) {
        value = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            if (i >= t.size() || !t[i].isDigit())
                return false;
            value = value * 10 + (t[i].unicode() - '0');
        }
        return true;
    };
    int year, month, day;
    if (t.size() < 10 || !digits(0, 4, year) || t[4] != u'-' || !digits(5, 2, month) || t[7] != u'-' ||
        !digits(8, 2, day))
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    if (t.size() == 10)
        return fromParts(date, 0);
    int hours, minutes, seconds;
    if (t.size() < 19 || (t[10] != u' ' && t[10] != u'T') || !digits(11, 2, hours) || t[13] != u':' ||
        !digits(14, 2, minutes) || t[16] != u':' || !digits(17, 2, seconds))
        return std::nullopt;
    if (hours > 24 || minutes > 59 || seconds > 60)
        return std::nullopt;
    double fraction = 0.0;
    if (t.size() > 19) {
        const qsizetype places = t.size() - 20;
        int numerator = 0;
        if (t[19] != u'.' || places < 1 || places > 9 || !digits(20, places, numerator))
            return std::nullopt;
        // Both exact, so the quotient is the decimal fraction correctly rounded.
        fraction = numerator / std::pow(10.0, double(places));
    }
    return fromParts(date, ((hours * 60 + minutes) * 60 + seconds) * 1000LL + std::llround(fraction * 1000.0));
}

} // namespace

// Before day zero the fraction still counts forwards from midnight.
WallClock wallClock(TDateTime value)
{
    qint64 ms = std::llround(std::fabs(value.value() - std::trunc(value.value())) * kMsPerDay);
    QDate day = value.date();
    if (ms >= kMsPerDay) {
        ms = 0;
        day = day.addDays(1);
    }
    return {day, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms))};
}

bool parseTimestamp(const QString& text, TDateTime& out)
{
    if (const std::optional<TDateTime> fast = parseServerTimestamp(text)) {
        out = *fast;
        return true;
    }
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*(?:(\d{4,})-(\d{1,2})-(\d{1,2}))?(?:[ T]?(\d{1,2}):(\d{2})(?::(\d{2})(?:\.(\d+))?)?)?\s*(?:[+-]\d{2}(?::?\d{2})?|Z)?\s*$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch() || (m.capturedLength(1) == 0 && m.capturedLength(4) == 0))
        return false;
    QDate date(1899, 12, 30);
    if (m.capturedLength(1) > 0) {
        date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        if (!date.isValid())
            return false;
    }
    qint64 ms = 0;
    if (m.capturedLength(4) > 0) {
        const int hours = m.captured(4).toInt(), minutes = m.captured(5).toInt(), seconds = m.captured(6).toInt();
        if (hours > 24 || minutes > 59 || seconds > 60)
            return false;
        // Fractions finer than a millisecond are rounded to one.
        const double fraction = m.capturedLength(7) > 0 ? (QStringLiteral("0.") + m.captured(7)).toDouble() : 0.0;
        ms = ((hours * 60 + minutes) * 60 + seconds) * 1000LL + std::llround(fraction * 1000.0);
    }
    out = fromParts(date, ms);
    return true;
}

QString cellAsText(const Cell& cell, FieldKind kind)
{
    if (cell.null)
        return {};
    switch (kind) {
    case FieldKind::Float:
        return withoutTrailingZeros(cell.text);
    case FieldKind::Bool:
        return cellAsBool(cell, kind) ? QStringLiteral("True") : QStringLiteral("False");
    case FieldKind::DateTime: {
        TDateTime value;
        if (!parseTimestamp(cell.text, value))
            return cell.text;
        // As the host suite shows dates: day first, the time only when there is one.
        const WallClock clock = wallClock(value);
        const QString date = clock.date.toString(QStringLiteral("dd/MM/yyyy"));
        return clock.time == QTime(0, 0) ? date : date + u' ' + clock.time.toString(QStringLiteral("HH:mm:ss"));
    }
    case FieldKind::Binary:
        return QString::fromUtf8(cell.bytes);
    case FieldKind::Text:
    case FieldKind::Integer:
        break;
    }
    return cell.text;
}

int32_t cellAsInteger(const Cell& cell, FieldKind kind)
{
    if (cell.null)
        return 0;
    if (kind == FieldKind::Bool || kind == FieldKind::DateTime)
        return narrowed(std::trunc(cellAsFloat(cell, kind)), cell.text);
    if (const std::optional<int64_t> exact = readInteger(cell.text.trimmed()))
        return narrowed(static_cast<long double>(*exact), cell.text);
    // A fraction rounds to the nearest whole number, halves to the even one.
    const std::optional<long double> value = number(cell.text);
    if (!value || !std::isfinite(*value))
        notA(cell.text, "integer value");
    return narrowed(std::nearbyint(*value), cell.text);
}

long double cellAsFloat(const Cell& cell, FieldKind kind)
{
    if (cell.null)
        return 0;
    switch (kind) {
    case FieldKind::Bool:
        return cellAsBool(cell, kind) ? 1 : 0;
    case FieldKind::DateTime:
        return cellAsDateTime(cell, kind).value();
    default:
        return parseFloat(cell.text);
    }
}

TDateTime cellAsDateTime(const Cell& cell, FieldKind kind)
{
    if (cell.null)
        return TDateTime();
    if (kind == FieldKind::Integer || kind == FieldKind::Float)
        return TDateTime(static_cast<double>(parseFloat(cell.text)));
    if (cell.asDate)
        return *cell.asDate;
    if (cell.text.trimmed().isEmpty())
        return TDateTime();
    TDateTime value;
    if (!parseTimestamp(cell.text, value))
        notA(cell.text, "date and time");
    cell.asDate = value;
    return value;
}

bool cellAsBool(const Cell& cell, FieldKind kind)
{
    if (cell.null)
        return false;
    if (kind == FieldKind::Integer || kind == FieldKind::Float)
        return parseFloat(cell.text) != 0;
    const QString text = cell.text.trimmed();
    if (text.isEmpty())
        return false;
    switch (text[0].toUpper().unicode()) {
    case u'T':
    case u'Y':
    case u'1':
        return true;
    case u'F':
    case u'N':
    case u'0':
        return false;
    default:
        notA(cell.text, "boolean value");
    }
}

QVariant cellAsVariant(const Cell& cell, FieldKind kind)
{
    if (cell.null)
        return {};
    switch (kind) {
    case FieldKind::Integer: {
        const std::optional<int64_t> value = readInteger(cell.text.trimmed());
        return value ? QVariant(qlonglong(*value)) : QVariant(static_cast<double>(cellAsFloat(cell, kind)));
    }
    case FieldKind::Float:
        return static_cast<double>(cellAsFloat(cell, kind));
    case FieldKind::DateTime: {
        const WallClock clock = wallClock(cellAsDateTime(cell, kind));
        return QDateTime(clock.date, clock.time);
    }
    case FieldKind::Bool:
        return cellAsBool(cell, kind);
    case FieldKind::Binary:
        return cell.bytes;
    case FieldKind::Text:
        break;
    }
    return cell.text;
}

QString valueAsText(const Value& value)
{
    struct Visitor {
        QString operator()(std::monostate) const { return {}; }
        QString operator()(const QString& text) const { return text; }
        QString operator()(int64_t number) const { return QString::number(number); }
        QString operator()(double number) const { return QString::number(number, 'g', QLocale::FloatingPointShortest); }
        QString operator()(TDateTime dateTime) const { return formatDateTime(dateTime); }
    };
    return std::visit(Visitor{}, value);
}

} // namespace jrx::db

#include "platform/base/number_text.h"

#include "platform/base/error.h"

#include <QStringList>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace jrx {

namespace {

// The first `count` significant decimal digits of |value| (the last rounded to
// nearest, ties to even, as the C library does on the exact binary value),
// and the power of ten of the first one.
struct SignificantDigits {
    QString digits;
    int exponent = 0;
};

SignificantDigits significantDigits(long double value, int count)
{
    char text[64];
    const std::to_chars_result written =
        std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::scientific, count - 1);
    // text is "d.ddd…e±xx" (or "de±xx" when count is 1)
    const char* e = std::find(text, written.ptr, 'e');
    SignificantDigits result;
    for (const char* c = text; c != e; ++c) {
        if (*c != '.')
            result.digits += QLatin1Char(*c);
    }
    const char* exponent = e + 1;
    if (*exponent == '+')
        ++exponent;
    std::from_chars(exponent, written.ptr, result.exponent);
    return result;
}

void requireFinite(long double value)
{
    if (!std::isfinite(value))
        throw Error(QStringLiteral("%1 is not a number that can be written").arg(formatGeneral(value)));
}

// Adds one to a text of decimal digits.
QString incremented(QString digits)
{
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits[i] != '9') {
            digits[i] = QChar(digits[i].unicode() + 1);
            return digits;
        }
        digits[i] = '0';
    }
    return '1' + digits;
}

struct FixedParts {
    bool zero = false; // every digit written is zero
    bool negative = false; // below zero and not written as zero
    QString whole; // no leading zeros; "0" for none
    QString fraction; // exactly the requested number of digits
};

FixedParts fixedParts(long double value, int decimals)
{
    requireFinite(value);
    if (decimals < 0 || decimals > 255)
        throw Error(QStringLiteral("%1 decimals cannot be written; 0 to 255 can").arg(decimals));

    const SignificantDigits significant = significantDigits(value, 18);
    const qsizetype kept = qsizetype(significant.exponent) + 1 + decimals; // digits down to 10^-decimals
    QString scaled; // the value in units of 10^-decimals
    bool roundUp = false;
    if (kept >= significant.digits.size()) {
        scaled = significant.digits + QString(kept - significant.digits.size(), '0');
    } else if (kept >= 0) {
        scaled = significant.digits.left(kept);
        roundUp = significant.digits[kept] >= '5';
    }
    if (roundUp)
        scaled = incremented(scaled);
    if (scaled.size() <= decimals)
        scaled = QString(decimals + 1 - scaled.size(), '0') + scaled;

    FixedParts parts;
    parts.fraction = scaled.right(decimals);
    parts.whole = scaled.left(scaled.size() - decimals);
    while (parts.whole.size() > 1 && parts.whole.startsWith('0'))
        parts.whole.remove(0, 1);
    parts.zero = parts.whole == QLatin1String("0") && parts.fraction.count('0') == parts.fraction.size();
    parts.negative = value < 0 && !parts.zero;
    return parts;
}

QString exponentText(int exponent)
{
    return QStringLiteral("E") + QString::number(exponent);
}

// One section of a picture: literal text around a run of digit placeholders.
struct PictureSection {
    QString prefix;
    QString suffix;
    bool hasPlaceholders = false;
    int minWhole = 0; // "0" before the point
    bool thousands = false;
    int minFraction = 0; // "0" after the point
    int maxFraction = 0; // "0" and "#" after the point
};

bool isPlaceholder(QChar c)
{
    return c == '0' || c == '#' || c == '.' || c == ',';
}

PictureSection parseSection(const QString& text, const QString& picture)
{
    PictureSection section;
    bool inNumber = false;
    bool afterNumber = false;
    bool afterPoint = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (isPlaceholder(c)) {
            if (afterNumber)
                throw Error(QStringLiteral("The number picture \"%1\" has text between its digits").arg(picture));
            inNumber = true;
            if (c == '.')
                afterPoint = true;
            else if (c == ',')
                section.thousands = section.thousands || !afterPoint;
            else if (afterPoint) {
                ++section.maxFraction;
                if (c == '0')
                    section.minFraction = section.maxFraction;
            } else if (c == '0') {
                ++section.minWhole;
            }
            section.hasPlaceholders = section.hasPlaceholders || c == '0' || c == '#';
            continue;
        }
        QString literal(c);
        if (c == '\'' || c == '"') {
            const qsizetype close = text.indexOf(c, i + 1);
            const qsizetype end = close < 0 ? text.size() : close;
            literal = text.mid(i + 1, end - i - 1);
            i = end;
        }
        if (inNumber)
            afterNumber = true;
        (afterNumber ? section.suffix : section.prefix) += literal;
    }
    return section;
}

// Splits at ";" outside quotes.
QStringList splitSections(const QString& picture)
{
    QStringList sections{QString()};
    QChar quote;
    for (QChar c : picture) {
        if (quote.isNull() && c == ';') {
            sections << QString();
            continue;
        }
        if (c == '\'' || c == '"')
            quote = quote.isNull() ? c : (quote == c ? QChar() : quote);
        sections.last() += c;
    }
    return sections;
}

QString withThousands(const QString& whole)
{
    QString grouped;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0)
            grouped += ',';
        grouped += whole[i];
    }
    return grouped;
}

QString writeSection(const PictureSection& section, const FixedParts& parts, bool withSign)
{
    if (!section.hasPlaceholders)
        return section.prefix + section.suffix;
    QString fraction = parts.fraction;
    while (fraction.size() > section.minFraction && fraction.endsWith('0'))
        fraction.chop(1);
    QString whole = parts.whole == QLatin1String("0") ? QString() : parts.whole;
    if (whole.size() < section.minWhole)
        whole = QString(section.minWhole - whole.size(), '0') + whole;
    if (section.thousands)
        whole = withThousands(whole);
    QString number = whole;
    if (!fraction.isEmpty())
        number += '.' + fraction;
    return (withSign ? QStringLiteral("-") : QString()) + section.prefix + number + section.suffix;
}

// The text for from_chars, which takes a "-" but no "+". A character outside
// Latin-1 becomes "?", which no number holds.
QByteArray withoutPlusSign(QStringView text)
{
    QByteArray latin = text.toLatin1();
    if (latin.startsWith('+') && latin.size() > 1 && latin[1] != '-' && latin[1] != '+')
        latin.remove(0, 1);
    return latin;
}

// The whole text as a Number; nothing when any of it is left unread or the
// number is out of the type's range (1e99999, a whole number beyond 64 bits).
template <typename Number>
std::optional<Number> readWhole(QStringView text)
{
    const QByteArray latin = withoutPlusSign(text);
    Number value = 0;
    const char* end = latin.constData() + latin.size();
    const std::from_chars_result read = std::from_chars(latin.constData(), end, value);
    if (latin.isEmpty() || read.ec != std::errc() || read.ptr != end)
        return std::nullopt;
    return value;
}

} // namespace

QString formatGeneral(long double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (value == 0)
        return QStringLiteral("0");

    const SignificantDigits significant = significantDigits(value, 15);
    QString digits = significant.digits;
    while (digits.endsWith('0'))
        digits.chop(1);
    const QString sign = value < 0 ? QStringLiteral("-") : QString();
    const int exponent = significant.exponent;
    if (exponent >= 15 || std::fabs(value) < 0.00001L) {
        const QString mantissa = digits.size() > 1 ? digits.left(1) + '.' + digits.mid(1) : digits;
        return sign + mantissa + exponentText(exponent);
    }
    if (exponent < 0)
        return sign + QStringLiteral("0.") + QString(-exponent - 1, '0') + digits;
    if (digits.size() <= exponent + 1)
        return sign + digits + QString(exponent + 1 - digits.size(), '0');
    return sign + digits.left(exponent + 1) + '.' + digits.mid(exponent + 1);
}

QString formatFixed(long double value, int decimals)
{
    const FixedParts parts = fixedParts(value, decimals);
    QString text = parts.negative ? QStringLiteral("-") + parts.whole : parts.whole;
    if (decimals > 0)
        text += '.' + parts.fraction;
    return text;
}

QString formatFloat(const QString& picture, long double value)
{
    requireFinite(value);
    if (picture.isEmpty())
        return formatGeneral(value);
    const QStringList texts = splitSections(picture);
    auto hasSection = [&](qsizetype index) { return index < texts.size() && !texts[index].isEmpty(); };
    auto section = [&](qsizetype index) { return parseSection(texts[hasSection(index) ? index : 0], picture); };

    PictureSection chosen = section(value < 0 ? 1 : 0);
    FixedParts parts = fixedParts(value, chosen.maxFraction);
    if (parts.zero) {
        chosen = section(2);
        parts = fixedParts(0, chosen.maxFraction);
    }
    return writeSection(chosen, parts, parts.negative && !hasSection(1));
}

double roundDecimal(double value, int decimals)
{
    return *readDouble(formatFixed(value, decimals));
}

std::optional<long double> readNumber(QStringView text)
{
    return readWhole<long double>(text);
}

std::optional<double> readDouble(QStringView text)
{
    return readWhole<double>(text);
}

std::optional<int64_t> readInteger(QStringView text)
{
    return readWhole<int64_t>(text);
}

} // namespace jrx

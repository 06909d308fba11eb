#include "services/base/number_text.h"

#include "services/base/error.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>

namespace jrx {

namespace {

using uint128 = unsigned __int128;

// The first `count` (2 to 18) significant decimal digits of |value|, the
// last rounded to nearest, ties to even, on the exact binary value, as the C
// library rounds, and the power of ten of the first one.
struct SignificantDigits {
    char digits[18];
    int exponent = 0;
};

// Adds one unit in the last of `count` digits, digits[0] standing for
// 10^exponent. All nines (or no digits) carry into a 1 one place higher.
void addOneInLast(char* digits, int& count, int& exponent)
{
    for (int i = count - 1; i >= 0; --i) {
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    digits[0] = '1';
    count = std::max(count, 1);
    ++exponent;
}

// The digits of a magnitude below 2^63 with at most 124 bits after the point
// (every amount, quantity and rate a document holds), found exactly in integer
// arithmetic: several times faster than the C library's conversion. Nothing
// for zero and for magnitudes out of that range.
std::optional<SignificantDigits> fixedPointDigits(long double magnitude, int count)
{
    static_assert(std::numeric_limits<long double>::digits <= 64, "the mantissa must fit 64 bits");
    constexpr int fractionBits = 124; // so that ten times a fraction still fits
    constexpr uint128 fractionMask = (uint128(1) << fractionBits) - 1;

    int binaryExponent = 0;
    const long double fraction = std::frexp(magnitude, &binaryExponent); // in [0.5, 1)
    const int shift = 64 - binaryExponent; // magnitude = mantissa / 2^shift
    if (magnitude == 0 || shift < 1 || shift > fractionBits)
        return std::nullopt;
    const uint64_t mantissa = uint64_t(fraction * 0x1p64L);
    const uint64_t whole = shift < 64 ? mantissa >> shift : 0;
    uint128 rest = (uint128(mantissa) << (fractionBits - shift)) & fractionMask; // the fraction, 124 bits
    auto nextFractionDigit = [&rest] {
        rest *= 10;
        const char digit = char('0' + int(rest >> fractionBits));
        rest &= fractionMask;
        return digit;
    };

    SignificantDigits result;
    char digits[20]; // the count digits and the next one, which rounds them
    int produced = 0;
    bool beyond = false; // a digit other than zero after those produced
    if (whole > 0) {
        char text[20];
        const int length = int(std::to_chars(text, text + sizeof text, whole).ptr - text);
        result.exponent = length - 1;
        produced = std::min(length, count + 1);
        std::copy_n(text, produced, digits);
        beyond = std::any_of(text + produced, text + length, [](char c) { return c != '0'; });
    } else {
        result.exponent = -1;
        while ((digits[0] = nextFractionDigit()) == '0')
            --result.exponent;
        produced = 1;
    }
    while (produced <= count)
        digits[produced++] = nextFractionDigit();
    beyond = beyond || rest != 0;

    std::copy_n(digits, count, result.digits);
    const char next = digits[count];
    const bool odd = (digits[count - 1] - '0') % 2 == 1;
    if (next > '5' || (next == '5' && (beyond || odd)))
        addOneInLast(result.digits, count, result.exponent);
    return result;
}

SignificantDigits significantDigits(long double value, int count)
{
    const long double magnitude = std::fabs(value);
    if (const std::optional<SignificantDigits> exact = fixedPointDigits(magnitude, count))
        return *exact;

    char text[40];
    const std::to_chars_result written =
        std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, count - 1);
    // text is "d.ddd…e±xx"
    SignificantDigits result;
    result.digits[0] = text[0];
    std::copy(text + 2, text + 1 + count, result.digits + 1);
    const char* exponent = text + count + 2;
    const bool negativeExponent = *exponent == '-';
    for (const char* c = exponent + 1; c != written.ptr; ++c)
        result.exponent = result.exponent * 10 + (*c - '0');
    if (negativeExponent)
        result.exponent = -result.exponent;
    return result;
}

void requireFinite(long double value)
{
    if (!std::isfinite(value))
        throw Error(QStringLiteral("%1 is not a number that can be written").arg(formatGeneral(value)));
}

// A value rounded to a number of decimals: the sign and the significant digits
// of the rounded magnitude, digits[0] standing for 10^exponent; no digits when
// every digit written is zero.
struct FixedDigits {
    bool negative = false; // below zero and not written as zero
    char digits[18];
    int count = 0;
    int exponent = 0;

    bool zero() const { return count == 0; }
    // The digit written for 10^power.
    char at(int power) const
    {
        const int index = exponent - power;
        return index >= 0 && index < count ? digits[index] : '0';
    }
    // The digits before the point; none when the whole part is zero.
    int wholeCount() const { return zero() ? 0 : std::max(exponent + 1, 0); }
};

FixedDigits fixedDigits(long double value, int decimals)
{
    requireFinite(value);
    if (decimals < 0 || decimals > 255)
        throw Error(QStringLiteral("%1 decimals cannot be written; 0 to 255 can").arg(decimals));
    FixedDigits fixed;
    if (value == 0)
        return fixed;

    const SignificantDigits significant = significantDigits(value, 18);
    std::copy(std::begin(significant.digits), std::end(significant.digits), fixed.digits);
    fixed.exponent = significant.exponent;
    const int kept = significant.exponent + 1 + decimals; // digits down to 10^-decimals
    fixed.count = std::clamp(kept, 0, 18);
    if (kept >= 0 && kept < 18 && significant.digits[kept] >= '5')
        addOneInLast(fixed.digits, fixed.count, fixed.exponent);
    fixed.negative = value < 0 && !fixed.zero();
    return fixed;
}

// Fills a text of a length counted beforehand, so each result is made with a
// single allocation.
class TextWriter {
public:
    explicit TextWriter(qsizetype length) : m_text(length, Qt::Uninitialized), m_next(m_text.data()) { }

    void put(char c) { *m_next++ = QLatin1Char(c); }
    void put(const QString& text) { m_next = std::copy(text.cbegin(), text.cend(), m_next); }
    // The digits for 10^from down to 10^to.
    void putDigits(const FixedDigits& fixed, int from, int to)
    {
        for (int power = from; power >= to; --power)
            put(fixed.at(power));
    }
    QString take()
    {
        Q_ASSERT(m_next == m_text.cend());
        return std::move(m_text);
    }

private:
    QString m_text;
    QChar* m_next;
};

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

PictureSection parseSection(QStringView text, const QString& picture)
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
            if (c == '.') {
                afterPoint = true;
            } else if (c == ',') {
                section.thousands = section.thousands || !afterPoint;
            } else {
                section.hasPlaceholders = true;
                if (afterPoint) {
                    ++section.maxFraction;
                    if (c == '0')
                        section.minFraction = section.maxFraction;
                } else if (c == '0') {
                    ++section.minWhole;
                }
            }
            continue;
        }
        QStringView literal = text.sliced(i, 1);
        if (c == '\'' || c == '"') {
            const qsizetype close = text.indexOf(c, i + 1);
            const qsizetype end = close < 0 ? text.size() : close;
            literal = text.sliced(i + 1, end - i - 1);
            i = end;
        }
        if (inNumber)
            afterNumber = true;
        (afterNumber ? section.suffix : section.prefix) += literal;
    }
    return section;
}

// The first three sections of a picture, split at ";" outside quotes; an
// empty view for each one missing.
struct PictureTexts {
    QStringView sections[3];

    bool has(int index) const { return !sections[index].isEmpty(); }
};

PictureTexts splitSections(QStringView picture)
{
    PictureTexts texts;
    int index = 0;
    qsizetype start = 0;
    QChar quote;
    for (qsizetype i = 0; i < picture.size() && index < 3; ++i) {
        const QChar c = picture[i];
        if (quote.isNull() && c == ';') {
            texts.sections[index++] = picture.sliced(start, i - start);
            start = i + 1;
        } else if (c == '\'' || c == '"') {
            quote = quote.isNull() ? c : (quote == c ? QChar() : quote);
        }
    }
    if (index < 3)
        texts.sections[index] = picture.sliced(start);
    return texts;
}

QString writeSection(const PictureSection& section, const FixedDigits& fixed, bool withSign)
{
    if (!section.hasPlaceholders)
        return section.prefix + section.suffix;
    int fractionCount = section.maxFraction;
    while (fractionCount > section.minFraction && fixed.at(-fractionCount) == '0')
        --fractionCount;
    const int wholeCount = std::max(fixed.wholeCount(), section.minWhole);
    const int separators = section.thousands && wholeCount > 0 ? (wholeCount - 1) / 3 : 0;

    TextWriter text((withSign ? 1 : 0) + section.prefix.size() + wholeCount + separators +
                    (fractionCount > 0 ? 1 + fractionCount : 0) + section.suffix.size());
    if (withSign)
        text.put('-');
    text.put(section.prefix);
    for (int power = wholeCount - 1; power >= 0; --power) {
        text.put(fixed.at(power));
        if (section.thousands && power > 0 && power % 3 == 0)
            text.put(',');
    }
    if (fractionCount > 0) {
        text.put('.');
        text.putDigits(fixed, -1, -fractionCount);
    }
    text.put(section.suffix);
    return text.take();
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

// The powers of ten a floating Number holds exactly: 10^k = 5^k * 2^k is
// exact while 5^k fits its mantissa.
template <typename Number>
constexpr auto exactPowersOfTen()
{
    constexpr int count = [] {
        int k = 1;
        for (uint128 five = 5; five < uint128(1) << std::numeric_limits<Number>::digits; five *= 5)
            ++k;
        return k;
    }();
    std::array<Number, count> powers{};
    powers[0] = 1;
    for (int k = 1; k < count; ++k)
        powers[k] = powers[k - 1] * 10;
    return powers;
}

// A plain decimal ("-1234.50", "+7", ".5") whose digits, as a whole number,
// and whose power of ten of its decimals the Number both holds exactly: one
// division rounds them correctly, as from_chars would, at a fraction of its
// cost. Nothing for any other text.
template <typename Number>
std::optional<Number> readPlainDecimal(QStringView text)
{
    static constexpr auto powersOfTen = exactPowersOfTen<Number>();
    const bool negative = text.startsWith(u'-');
    if (negative || text.startsWith(u'+'))
        text = text.sliced(1);
    uint64_t digits = 0;
    int significant = 0; // digits after the leading zeros, at most 19 so that they fit 64 bits
    int decimals = 0;
    bool point = false;
    for (const QChar c : text) {
        if (c == u'.' && !point) {
            point = true;
            continue;
        }
        if (c < u'0' || c > u'9' || significant == 19)
            return std::nullopt;
        digits = digits * 10 + (c.unicode() - u'0');
        significant += digits == 0 ? 0 : 1;
        decimals += point ? 1 : 0;
    }
    if (text.size() == (point ? 1 : 0) || decimals >= qsizetype(powersOfTen.size()) ||
        digits >= uint128(1) << std::numeric_limits<Number>::digits)
        return std::nullopt;
    const Number magnitude = Number(digits) / powersOfTen[decimals];
    return negative ? -magnitude : magnitude;
}

// The whole text as a Number; nothing when any of it is left unread or the
// number is out of the type's range (1e99999, a whole number beyond 64 bits).
template <typename Number>
std::optional<Number> readWhole(QStringView text)
{
    if constexpr (std::is_floating_point_v<Number>) {
        if (const std::optional<Number> plain = readPlainDecimal<Number>(text))
            return plain;
    }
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
    int count = 15;
    while (significant.digits[count - 1] == '0')
        --count;
    const char* digits = significant.digits;
    const int exponent = significant.exponent;
    char text[32]; // a sign, 15 digits and at most 6 more characters
    char* out = text;
    if (value < 0)
        *out++ = '-';
    if (exponent >= 15 || std::fabs(value) < 0.00001L) {
        *out++ = digits[0];
        if (count > 1) {
            *out++ = '.';
            out = std::copy(digits + 1, digits + count, out);
        }
        *out++ = 'E';
        out = std::to_chars(out, text + sizeof text, exponent).ptr;
    } else if (exponent < 0) {
        out = std::copy_n("0.0000", 1 - exponent, out);
        out = std::copy(digits, digits + count, out);
    } else if (count <= exponent + 1) {
        out = std::copy(digits, digits + count, out);
        out = std::fill_n(out, exponent + 1 - count, '0');
    } else {
        out = std::copy(digits, digits + exponent + 1, out);
        *out++ = '.';
        out = std::copy(digits + exponent + 1, digits + count, out);
    }
    return QString::fromLatin1(text, out - text);
}

QString formatFixed(long double value, int decimals)
{
    const FixedDigits fixed = fixedDigits(value, decimals);
    const int wholeCount = std::max(fixed.wholeCount(), 1);
    TextWriter text((fixed.negative ? 1 : 0) + wholeCount + (decimals > 0 ? 1 + decimals : 0));
    if (fixed.negative)
        text.put('-');
    text.putDigits(fixed, wholeCount - 1, 0);
    if (decimals > 0) {
        text.put('.');
        text.putDigits(fixed, -1, -decimals);
    }
    return text.take();
}

QString formatFloat(const QString& picture, long double value)
{
    requireFinite(value);
    if (picture.isEmpty())
        return formatGeneral(value);
    const PictureTexts texts = splitSections(picture);
    auto section = [&](int index) { return parseSection(texts.sections[texts.has(index) ? index : 0], picture); };

    PictureSection chosen = section(value < 0 ? 1 : 0);
    FixedDigits fixed = fixedDigits(value, chosen.maxFraction);
    if (fixed.zero()) {
        chosen = section(2);
        fixed = fixedDigits(0, chosen.maxFraction);
    }
    return writeSection(chosen, fixed, fixed.negative && !texts.has(1));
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

/*
 * Formats a number in two steps: one section of the pattern is read into a NumberPattern, which is
 * then applied to the value without its sign. formatNumber splits the pattern, picks the section
 * by the sign and the rounded size of the value, and adds a minus itself when there is no negative
 * section to use. Nothing is kept between calls.
 */
#include "platform/report/format.h"

#include "platform/base/error.h"

#include <QStringList>
#include <cmath>

namespace jrx::report {
namespace {

// Splits a pattern at ";" outside quotes.
QStringList sections(const QString& pattern)
{
    QStringList result;
    QString current;
    QChar quote;
    for (const QChar c : pattern) {
        // `quote` holds the mark that opened the quoted text, so a ' inside "..." is plain text.
        // The marks stay in the section, since parseNumberPattern needs them to tell text from
        // placeholders.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u';') {
            result << current;
            current.clear();
            continue;
        }
        current += c;
    }
    // Added even when empty, so the list has at least one entry and formatNumber can read parts[0]
    // unchecked.
    result << current;
    return result;
}

struct NumberPattern {
    QString prefix, suffix;
    int minWhole = 0; // "0" before the point
    int minDecimals = 0; // "0" after the point
    int maxDecimals = 0; // "0" and "#" after the point
    bool thousands = false;
    bool hasDigits = false;
};

NumberPattern parseNumberPattern(const QString& section)
{
    // Text before the first placeholder is the prefix, text after the number
    // the suffix; placeholders after the suffix has begun are ignored.
    NumberPattern p;
    bool afterPoint = false;
    bool numberEnded = false;
    auto literal = [&](const QString& text) {
        if (p.hasDigits) {
            p.suffix += text;
            numberEnded = true;
        } else {
            p.prefix += text;
        }
    };
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (c == u'\'' || c == u'"') {
            // A quote that is not closed takes the rest of the section as text.
            const int end = section.indexOf(c, i + 1);
            literal(section.mid(i + 1, (end < 0 ? section.size() : end) - i - 1));
            i = end < 0 ? section.size() : end;
            continue;
        }
        const bool placeholder = c == u'0' || c == u'#' || c == u',' || c == u'.';
        if (!placeholder) {
            literal(QString(c));
            continue;
        }
        if (numberEnded)
            continue;
        p.hasDigits = true;
        if (c == u'.') {
            afterPoint = true;
        } else if (c == u',') {
            p.thousands = p.thousands || !afterPoint;
        } else if (afterPoint) {
            // A "0" makes the places before it required too: "0.0#" gives 1 to 2 decimals, "0.#0"
            // exactly 2.
            ++p.maxDecimals;
            if (c == u'0')
                p.minDecimals = p.maxDecimals;
        } else if (c == u'0') {
            ++p.minWhole;
        }
    }
    return p;
}

QString applyNumberPattern(const NumberPattern& p, double magnitude)
{
    // A section of text alone prints just that text, without the number.
    if (!p.hasDigits)
        return p.prefix + p.suffix;
    QString digits = QString::number(magnitude, 'f', p.maxDecimals);
    QString whole = digits, fraction;
    const int point = digits.indexOf(u'.');
    if (point >= 0) {
        whole = digits.left(point);
        fraction = digits.mid(point + 1);
    }
    // Optional places lose their trailing zeros: 2.5 under "0.0#" is first "2.50", then "2.5".
    while (fraction.size() > p.minDecimals && fraction.endsWith(u'0'))
        fraction.chop(1);
    // Without a "0" before the point a lone zero is dropped, so 0.5 under "#.00" gives ".50".
    if (whole == QLatin1String("0") && p.minWhole == 0)
        whole.clear();
    while (whole.size() < p.minWhole)
        whole.prepend(u'0');
    if (p.thousands) {
        // Working from the right keeps the positions still to come valid: 1234567 gets a comma at
        // 4, then at 1, giving 1,234,567.
        for (int i = whole.size() - 3; i > 0; i -= 3)
            whole.insert(i, u',');
    }
    QString result = p.prefix + whole;
    if (!fraction.isEmpty())
        result += u'.' + fraction;
    return result + p.suffix;
}

} // namespace

QString formatNumber(const QString& pattern, double value)
{
    // Infinities and NaN have no digits to lay out, so they bypass the pattern.
    if (!std::isfinite(value))
        return QString::number(value);
    const QStringList parts = sections(pattern);
    const NumberPattern positive = parseNumberPattern(parts[0]);
    // Zero is judged after rounding to the pattern's decimals, as Pascal does.
    const double rounded = std::round(std::fabs(value) * std::pow(10.0, positive.maxDecimals));
    if (rounded == 0 && parts.size() > 2 && !parts[2].isEmpty())
        return applyNumberPattern(parseNumberPattern(parts[2]), 0);
    // A negative value that rounds to zero prints without a minus: -0.004 under "0.00" scales to
    // 0.4, rounds to 0 and comes out as "0.00".
    if (value < 0 && rounded != 0) {
        if (parts.size() > 1 && !parts[1].isEmpty())
            return applyNumberPattern(parseNumberPattern(parts[1]), -value);
        return u'-' + applyNumberPattern(positive, -value);
    }
    return applyNumberPattern(positive, std::fabs(value));
}

} // namespace jrx::report

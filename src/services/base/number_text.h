#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

// Numbers as text and text as numbers, for every message, report, amount in
// words and database value of the library. They write and read "." as the
// decimal point and "," between thousands whatever the process locale, as the
// Thai business documents do: a host whose user works in a comma-decimal
// locale gets the same texts.
//
// One decimal rule serves every rounding to a number of decimals (formatFixed,
// formatFloat, roundDecimal, and so the amount in words): the value's first 18
// significant decimal digits (the 18th rounded to nearest, ties to even, on the
// exact binary value), then rounded to the decimals, a dropped first digit of 5
// or more rounding up in magnitude. So 0.125 gives 0.13 and 2.675 gives 2.67
// (the double nearest to 2.675 lies below it), and a figure rounded once never
// differs from the same figure written or spelled.
//
// NaN and the infinities: formatGeneral writes them as "NAN", "INF" and "-INF"
// (so a message can name them); every function that rounds to decimals throws
// jrx::Error for them, as no figure can be written for them.
namespace jrx {

// The general number format: at most 15 significant digits (the 15th rounded
// to nearest), no thousands separator, no trailing zeros and no point for a
// whole number: 1234.5 -> "1234.5", 0.1 + 0.2 -> "0.3", -2 -> "-2". Numbers
// with more than 15 whole digits or below 0.00001 in magnitude are written in
// scientific form with the shortest exponent: "1E20", "1.5E-7".
QString formatGeneral(long double value);

// A value in fixed-point notation with exactly `decimals` digits after the
// point (none, and no point, for 0), rounded by the rule above. A leading "-"
// for a negative value (none when it is written as zero), no thousands
// separator, "." as the point:
// formatFixed(0.125, 2) -> "0.13", formatFixed(-5.25, 1) -> "-5.3".
// Throws jrx::Error for NaN, an infinity, or decimals outside 0..255.
QString formatFixed(long double value, int decimals);

// A value written by a picture of digit placeholders, for example
// "#,##0.##;-#,##0.##". The picture has up to three sections separated by ";"
// (positive, negative, zero); a missing negative section means the positive
// one with a leading "-", a missing zero section the positive one. The section
// for zero is also used when the value rounds to zero. In a section, "0" is a
// digit always written, "#" a digit written only when significant, "." marks
// where the point goes, a "," among the whole digits asks for thousands
// separators; text in single or double quotes and any other character before
// or after the digits is written as it stands. Rounding is that of
// formatFixed: formatFloat("#,##0.##;-#,##0.##", -12345.678) -> "-12,345.68".
// An empty picture writes the general format.
// Throws jrx::Error for NaN, an infinity, or a picture with text between its
// digit placeholders ("0.0x0").
QString formatFloat(const QString& picture, long double value);

// The double nearest to what formatFixed(value, decimals) writes:
// roundDecimal(2.675, 2) -> 2.67, roundDecimal(0.125, 2) -> 0.13,
// roundDecimal(-2.5, 0) -> -3. Throws as formatFixed does.
double roundDecimal(double value, int decimals);

// A decimal number as text: an optional sign, digits with an optional "." and
// fraction, an optional exponent ("1e3", "-2.5E-7"), or "NaN"/"Infinity" in any
// letter case. No blanks, no thousands separators. Nothing when the text is
// anything else.
std::optional<long double> readNumber(QStringView text);

// The same, read straight to the nearest double (no second rounding through
// a long double); nothing also for a number beyond the double's range.
std::optional<double> readDouble(QStringView text);

// A whole number as text: an optional sign and decimal digits, within the
// 64-bit range. Nothing when the text is anything else or lies outside it.
std::optional<int64_t> readInteger(QStringView text);

} // namespace jrx

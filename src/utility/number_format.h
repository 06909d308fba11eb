#pragma once

#include <QString>

// Number texts shared by every message and report of the library. They write
// "." as the decimal point and "," between thousands whatever the locale, as
// the Thai business documents do.
namespace jrx {

// The general number format: at most 15 significant digits (the 15th rounded
// to nearest), no thousands separator, no trailing zeros and no point for a
// whole number: 1234.5 -> "1234.5", 0.1 + 0.2 -> "0.3", -2 -> "-2". Numbers
// with more than 15 whole digits or below 0.00001 in magnitude are written in
// scientific form with the shortest exponent: "1E20", "1.5E-7". NaN and the
// infinities are written "NAN", "INF" and "-INF".
QString formatGeneral(long double value);

// A value in fixed-point notation with exactly `decimals` digits after the
// point (none, and no point, for 0): its first 18 significant digits (the 18th
// rounded to nearest, ties to even), then rounded to `decimals` places, a
// dropped first digit of 5 or more rounding up in magnitude. A leading "-" for
// a negative value (none when it is written as zero), no thousands separator,
// "." as the point:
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
// separators; text in single or double quotes and any other character is
// written as it stands. Rounding is that of formatFixed:
// formatFloat("#,##0.##;-#,##0.##", -12345.678) -> "-12,345.68".
// Throws jrx::Error for NaN, an infinity, or a picture without digit placeholders.
QString formatFloat(const QString& picture, long double value);

} // namespace jrx

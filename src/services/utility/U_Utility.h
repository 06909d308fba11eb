#pragma once

#include <QString>
#include <cstdint>

// Thai amounts in words and the local IP address.

// The amount N in Thai words, as the amount in letters of a business
// document: the baht part in words and "บาท", then the satang part in words
// and "สตางค์", or "ถ้วน" when there are no satang. Dec is the number of
// decimals N is written with first (see jrx::formatFixed): the decimal digits
// are read as one whole number of satang, so with Dec = 2 they count
// hundredths of a baht, and with Dec = 0 the whole amount is read as satang.
// Empty text when N is 0. A negative amount spells no baht words.
//
// Both parts are spelled in full however large they are, also beyond the
// 2,147,483,647 a 32-bit number holds, by the same rules (3,000,000,000 is
// สามพันล้านบาทถ้วน). Throws jrx::Error for NaN and the infinities, for Dec
// outside 0..255, and when a part as written is too large for a 64-bit number
// (from about 9.2 x 10^18: a baht part that large, or a satang part written
// with so many decimals that its digits exceed it).
QString Tell_Real_Thai(double N, int Dec);

// The Thai words of a whole number: 21 -> ยี่สิบเอ็ด, 1,000,001 -> หนึ่งล้านเอ็ด.
// Empty text for 0 and for negative numbers.
QString ThaiNumberWords(int32_t V);

// The word of one digit 1..9; with UseEd, 1 is "เอ็ด"; with UseYi, 2 is "ยี่".
// Empty text for any other value.
QString ThaiDigitWord(int Digit, bool UseEd, bool UseYi);

// The text without its leading blanks (U+0020 only).
QString TrimLeadingBlanks(const QString& S);

// Reads the computer's host name and its IPv4 address in dotted decimal.
// True when the host name was read; then HostName holds it and IPAddress the
// address: the first address the name resolves to, or, when the name resolves
// to nothing or only to a loopback address (127.x.x.x, as a Debian host name
// usually does), the first IPv4 address of the computer's interfaces that is
// up and not loopback; empty text when there is none. False when the host
// name cannot be read; then IPAddress is empty and HostName and ErrorText keep
// the caller's values.
bool GetHostAddress(QString& HostName, QString& IPAddress, QString& ErrorText);

// The address of GetHostAddress alone; empty text when it cannot be found.
QString GetLocalIP();

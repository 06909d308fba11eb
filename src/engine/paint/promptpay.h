#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace jrx::report {

// The text a Thai banking app reads from a PromptPay QR code: an EMVCo
// merchant-presented payload of two-digit tags and two-digit lengths.
// id is a mobile number (10 digits from 0, or 66 and 9 digits), a national
// or tax ID (13 digits) or an e-wallet ID (15 digits); blanks, dashes and a
// leading + are ignored. Without an amount (or with 0) the code is static
// and the payer types the amount; with one it is a one-time code for that
// amount in baht, rounded to satang. Raises jrx::Error for an ID of another
// shape and for a negative or unwritable amount.
QString promptPayPayload(const QString& id, std::optional<double> amount);

// CRC-16/CCITT-FALSE (polynomial 0x1021, start 0xFFFF, no reflection, no
// final XOR), the check the payload ends with.
quint16 crc16CcittFalse(const QByteArray& data);

} // namespace jrx::report

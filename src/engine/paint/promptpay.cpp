#include "engine/paint/promptpay.h"

#include "services/base/error.h"
#include "services/base/number_text.h"

#include <cmath>

namespace jrx::report {
namespace {

// The application ID of PromptPay credit transfers.
const QString kPromptPayAid = QStringLiteral("A000000677010111");
constexpr int kMaxAmountLength = 13;

QString field(const char* tag, const QString& value)
{
    return QLatin1String(tag) + QString::number(value.size()).rightJustified(2, u'0') + value;
}

// The account sub-field of tag 29: its tag and value.
std::pair<const char*, QString> account(const QString& id)
{
    QString digits;
    for (const QChar c : id) {
        if (c.isDigit() && c.unicode() < 128)
            digits += c;
        else if (c != u' ' && c != u'-' && !(c == u'+' && digits.isEmpty()))
            digits = QStringLiteral("x"); // any other character: no ID of any shape
    }
    if (digits.size() == 10 && digits.startsWith(u'0'))
        return {"01", QStringLiteral("0066") + digits.mid(1)};
    if (digits.size() == 11 && digits.startsWith(QLatin1String("66")))
        return {"01", QStringLiteral("00") + digits};
    if (digits.size() == 13)
        return {"02", digits};
    if (digits.size() == 15)
        return {"03", digits};
    throw Error(QStringLiteral("\"%1\" is no PromptPay ID: give a mobile number (10 digits), a national or tax ID "
                               "(13 digits) or an e-wallet ID (15 digits)")
                    .arg(id));
}

} // namespace

quint16 crc16CcittFalse(const QByteArray& data)
{
    quint16 crc = 0xFFFF;
    for (const char byte : data) {
        crc ^= quint16(quint8(byte)) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

QString promptPayPayload(const QString& id, std::optional<double> amount)
{
    if (amount && (!std::isfinite(*amount) || *amount < 0))
        throw Error(QStringLiteral("a PromptPay amount must be 0 or more, not %1").arg(formatGeneral(*amount)));
    // Rounded as the figure and the amount in words beside the code are, so
    // the code never asks for a satang more or less than the document shows.
    const QString written = amount ? formatFixed(*amount, 2) : QString();
    const bool withAmount = amount && written != QLatin1String("0.00");
    const auto [accountTag, accountValue] = account(id);
    QString payload = field("00", QStringLiteral("01")) +
        field("01", withAmount ? QStringLiteral("12") : QStringLiteral("11")) +
        field("29", field("00", kPromptPayAid) + field(accountTag, accountValue)) + field("53", QStringLiteral("764"));
    if (withAmount) {
        if (written.size() > kMaxAmountLength)
            throw Error(QStringLiteral("the PromptPay amount %1 is too large").arg(written));
        payload += field("54", written);
    }
    payload += field("58", QStringLiteral("TH")) + QStringLiteral("6304");
    return payload + QStringLiteral("%1").arg(crc16CcittFalse(payload.toLatin1()), 4, 16, QChar(u'0')).toUpper();
}

} // namespace jrx::report

#include "services/utility/U_Utility.h"

#include "services/base/error.h"
#include "services/base/number_text.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

namespace {

const QString millionWord = QStringLiteral("ล้าน");
const QString tenWord = QStringLiteral("สิบ");

// The words of any whole number; the 32-bit rule of ThaiNumberWords carried to
// 64 bits, so amounts above 2,147,483,647 baht are spelled by the same steps.
QString thaiWords(int64_t value)
{
    static const struct {
        int64_t size;
        QString word;
    } positions[] = {
        {100000, QStringLiteral("แสน")},
        {10000, QStringLiteral("หมื่น")},
        {1000, QStringLiteral("พัน")},
        {100, QStringLiteral("ร้อย")},
    };

    QString words;
    const int64_t millions = value / 1000000;
    int64_t rest = value % 1000000;
    if (millions >= 1 && millions <= 9)
        words = ThaiDigitWord(int(millions), false, false) + millionWord;
    else if (millions > 9)
        words = thaiWords(millions) + millionWord;

    for (const auto& position : positions) {
        const int64_t digit = rest / position.size;
        rest %= position.size;
        if (digit > 0)
            words += ThaiDigitWord(int(digit), false, false) + position.word;
    }

    const int64_t tens = rest / 10;
    const int64_t units = rest % 10;
    if (tens > 1)
        words += ThaiDigitWord(int(tens), false, true) + tenWord;
    else if (tens == 1)
        words += tenWord;

    if (units > 0)
        words += words.isEmpty() ? ThaiDigitWord(int(units), false, false) : ThaiDigitWord(int(units), true, false);
    return words;
}

// A part of the written amount as a number; an empty part is 0.
int64_t wholeNumberOf(const QString& part, double amount)
{
    if (part.isEmpty())
        return 0;
    bool ok = false;
    const qlonglong value = part.toLongLong(&ok);
    if (!ok)
        throw jrx::Error(
            QStringLiteral("The amount %1 is too large to be spelled in words").arg(jrx::formatGeneral(amount)));
    return value;
}

bool isLoopback(const in_addr& address)
{
    return (ntohl(address.s_addr) >> 24) == 127;
}

QString dottedDecimal(const in_addr& address)
{
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof text);
    return QString::fromLatin1(text);
}

// The first IPv4 address the host name resolves to, if it is no loopback one.
QString resolvedAddress(const char* hostName)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(hostName, nullptr, &hints, &found) != 0 || !found)
        return {};
    const in_addr address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return isLoopback(address) ? QString() : dottedDecimal(address);
}

QString firstInterfaceAddress()
{
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
        return {};
    QString result;
    for (const ifaddrs* i = interfaces; i && result.isEmpty(); i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP) ||
            (i->ifa_flags & IFF_LOOPBACK))
            continue;
        const in_addr address = reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr;
        if (!isLoopback(address))
            result = dottedDecimal(address);
    }
    freeifaddrs(interfaces);
    return result;
}

} // namespace

QString ThaiDigitWord(int Digit, bool UseEd, bool UseYi)
{
    switch (Digit) {
    case 1:
        return UseEd ? QStringLiteral("เอ็ด") : QStringLiteral("หนึ่ง");
    case 2:
        return UseYi ? QStringLiteral("ยี่") : QStringLiteral("สอง");
    case 3:
        return QStringLiteral("สาม");
    case 4:
        return QStringLiteral("สี่");
    case 5:
        return QStringLiteral("ห้า");
    case 6:
        return QStringLiteral("หก");
    case 7:
        return QStringLiteral("เจ็ด");
    case 8:
        return QStringLiteral("แปด");
    case 9:
        return QStringLiteral("เก้า");
    default:
        return {};
    }
}

QString ThaiNumberWords(int32_t V)
{
    return thaiWords(V);
}

QString TrimLeadingBlanks(const QString& S)
{
    qsizetype first = 0;
    while (first < S.size() && S[first] == QLatin1Char(' '))
        ++first;
    return S.mid(first);
}

QString Tell_Real_Thai(double N, int Dec)
{
    if (N == 0)
        return {};
    const QString S = jrx::formatFixed(N, Dec).trimmed().left(30);
    const qsizetype point = S.indexOf('.'); // -1 when S has none

    const QString bahtText = TrimLeadingBlanks(point < 0 ? QString() : S.left(point)).left(30);
    QString result = thaiWords(wholeNumberOf(bahtText, N)) + QStringLiteral("บาท");

    const QString satangText = (point < 0 ? S : S.mid(point + 1)).trimmed().left(30);
    const int64_t satang = wholeNumberOf(satangText, N);
    if (satang < 1)
        result += QStringLiteral("ถ้วน");
    else
        result += thaiWords(satang) + QStringLiteral("สตางค์");
    return result;
}

bool GetHostAddress(QString& HostName, QString& IPAddress, QString& ErrorText)
{
    // The POSIX host-name call has none of the sockets start-up failures that
    // have texts of their own, so ErrorText keeps the caller's value.
    Q_UNUSED(ErrorText);
    IPAddress.clear();
    char buffer[202] = {};
    if (gethostname(buffer, sizeof buffer) != 0)
        return false;
    buffer[sizeof buffer - 1] = '\0'; // a name cut to the buffer need not end in a zero byte
    HostName = QString::fromLocal8Bit(buffer);
    IPAddress = resolvedAddress(buffer);
    if (IPAddress.isEmpty())
        IPAddress = firstInterfaceAddress();
    return true;
}

QString GetLocalIP()
{
    QString hostName;
    QString address;
    QString errorText;
    GetHostAddress(hostName, address, errorText);
    return address;
}

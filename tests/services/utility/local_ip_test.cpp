#include "services/utility/U_Utility.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QSysInfo>
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>

namespace {

bool isLoopback(in_addr address)
{
    return (ntohl(address.s_addr) >> 24) == 127;
}

// The IPv4 addresses of the machine's interfaces that are up and not loopback.
QStringList outsideAddresses()
{
    QStringList addresses;
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
        return addresses;
    for (const ifaddrs* entry = interfaces; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !(entry->ifa_flags & IFF_UP) ||
            (entry->ifa_flags & IFF_LOOPBACK))
            continue;
        const in_addr address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr;
        char text[INET_ADDRSTRLEN] = {};
        if (!isLoopback(address) && inet_ntop(AF_INET, &address, text, sizeof text))
            addresses << QString::fromLatin1(text);
    }
    freeifaddrs(interfaces);
    return addresses;
}

} // namespace

TEST(LocalIp, GivesANonLoopbackIPv4AddressOrNothing)
{
    const QString address = GetLocalIP();
    if (outsideAddresses().isEmpty()) {
        EXPECT_EQ(address, QString());
        return;
    }
    in_addr parsed{};
    ASSERT_EQ(inet_pton(AF_INET, address.toLatin1().constData(), &parsed), 1) << address.toStdString();
    EXPECT_FALSE(isLoopback(parsed)) << address.toStdString();
    char written[INET_ADDRSTRLEN] = {};
    ASSERT_TRUE(inet_ntop(AF_INET, &parsed, written, sizeof written));
    EXPECT_EQ(QString::fromLatin1(written), address); // dotted decimal, no leading zeros
}

TEST(LocalIp, HostAddressReportsTheHostNameAndKeepsTheErrorText)
{
    QString hostName = "before";
    QString address = "stale";
    QString errorText = "unchanged";
    EXPECT_TRUE(GetHostAddress(hostName, address, errorText));
    EXPECT_EQ(hostName, QSysInfo::machineHostName());
    EXPECT_EQ(address, GetLocalIP());
    EXPECT_EQ(errorText, "unchanged");
}

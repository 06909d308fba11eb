#include "services/utility/U_Utility.h"

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QNetworkInterface>
#include <QSysInfo>

namespace {

// The IPv4 addresses of the machine's interfaces that are up and not loopback.
QStringList outsideAddresses()
{
    QStringList addresses;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        if (!(interface.flags() & QNetworkInterface::IsUp) || (interface.flags() & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : interface.addressEntries())
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol && !entry.ip().isLoopback())
                addresses << entry.ip().toString();
    }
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
    QHostAddress parsed;
    ASSERT_TRUE(parsed.setAddress(address)) << address.toStdString();
    EXPECT_EQ(parsed.protocol(), QAbstractSocket::IPv4Protocol);
    EXPECT_FALSE(parsed.isLoopback()) << address.toStdString();
    EXPECT_EQ(parsed.toString(), address); // dotted decimal, no leading zeros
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

// The server text of the configuration, as the session and the report tools' files read it.
#include "db/ServerAddress.h"

#include <gtest/gtest.h>

namespace
{

struct AddressCase {
    const char* server;
    const char* host;
    int port;
};

class ServerText : public ::testing::TestWithParam<AddressCase>
{
};

} // namespace

TEST_P(ServerText, GivesHostAndPort)
{
    const AddressCase& c = GetParam();
    const ServerAddress address = parseServerText(QString::fromLatin1(c.server));
    EXPECT_EQ(address.host, QString::fromLatin1(c.host)) << c.server;
    EXPECT_EQ(address.port, c.port) << c.server;
}

INSTANTIATE_TEST_SUITE_P(
    PlantServers, ServerText,
    ::testing::Values(
        AddressCase{"host", "host", 14580}, AddressCase{" host ", "host", 14580},
        AddressCase{"host,1433", "host", 1433}, AddressCase{" host , 1433 ", "host", 1433},
        AddressCase{"host,", "host", 14580},
        AddressCase{"host,0", "host", 14580}, // no server listens on port 0
        AddressCase{"host,65535", "host", 65535}, AddressCase{"host,65536", "host", 14580},
        AddressCase{"host,-1433", "host", 14580}, AddressCase{"host,14x", "host", 14580},
        AddressCase{"host,1433,7", "host", 14580}, // one comma only
        AddressCase{"", "", 14580}, AddressCase{",1433", "", 1433}));

// The server text of the configuration, as the session and the report tools' files read it.
#include "db/ServerAddress.h"
#include "tests/support/QStringPrinter.h"

#include <gtest/gtest.h>
#include <ostream>

using namespace Qt::StringLiterals;

namespace
{

// One row of the table: a name for the case, the server text, and the host and port expected from
// it.
struct AddressCase {
    const char* name;
    QString server;
    QString host;
    int port;
};

// GoogleTest finds this overload through argument-dependent lookup, so a failing case prints its
// name, its input and the expected result instead of raw bytes.
void PrintTo(const AddressCase& c, std::ostream* os)
{
    *os << c.name << ": ";
    ::PrintTo(c.server, os);
    *os << " -> ";
    ::PrintTo(c.host, os);
    *os << " port " << c.port;
}

// Parameterised by AddressCase; every row of PlantServers runs GivesHostAndPort once.
class ServerText : public ::testing::TestWithParam<AddressCase>
{
};

} // namespace

TEST_P(ServerText, GivesHostAndPort)
{
    const AddressCase& c = GetParam();
    const ServerAddress address = parseServerText(c.server);
    EXPECT_EQ(address.host, c.host);
    EXPECT_EQ(address.port, c.port);
}

// Blanks around the host and the port are dropped. When the port is missing, empty, outside 1 to
// 65535, not a number or followed by a second comma, the expected port is 14580. A port with no
// host is kept with an empty host. Each instance is named after its case.
INSTANTIATE_TEST_SUITE_P(
    PlantServers, ServerText,
    ::testing::Values(AddressCase{"Host", u"host"_s, u"host"_s, 14580},
                      AddressCase{"HostInBlanks", u" host "_s, u"host"_s, 14580},
                      AddressCase{"HostAndPort", u"host,1433"_s, u"host"_s, 1433},
                      AddressCase{"HostAndPortInBlanks", u" host , 1433 "_s, u"host"_s, 1433},
                      AddressCase{"EmptyPort", u"host,"_s, u"host"_s, 14580},
                      // No server listens on port 0.
                      AddressCase{"PortZero", u"host,0"_s, u"host"_s, 14580},
                      AddressCase{"HighestPort", u"host,65535"_s, u"host"_s, 65535},
                      AddressCase{"PortAboveHighest", u"host,65536"_s, u"host"_s, 14580},
                      AddressCase{"NegativePort", u"host,-1433"_s, u"host"_s, 14580},
                      AddressCase{"PortNotANumber", u"host,14x"_s, u"host"_s, 14580},
                      // One comma only.
                      AddressCase{"TwoCommas", u"host,1433,7"_s, u"host"_s, 14580},
                      AddressCase{"Empty", u""_s, u""_s, 14580},
                      AddressCase{"PortWithoutHost", u",1433"_s, u""_s, 1433}),
    [](const ::testing::TestParamInfo<AddressCase>& info) { return std::string(info.param.name); });

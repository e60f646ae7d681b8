// What the station tells FreeTDS about the road to the plant's server, and
// what each opt-out exposes.
#include "db/ServerSecurity.h"
#include "db/ServerHandshake.h"

#include <gtest/gtest.h>

namespace
{

using E = ServerSecurity::Encryption;

// Builds a ServerSecurity from every setting. The defaults are a system CA, a checked hostname,
// TLS 1.0 off and TDS 7.4, the same as the default-constructed form shown below, except that
// encryption is always given.
ServerSecurity security(E encryption, const char* caFile = "system", bool checkHostname = true,
                        bool tlsV1 = false, const char* tds = "7.4")
{
    ServerSecurity s;
    s.encryption = encryption;
    s.caFile = QString::fromUtf8(caFile);
    s.checkHostname = checkHostname;
    s.enableTlsV1 = tlsV1;
    s.tdsVersion = QString::fromUtf8(tds);
    return s;
}

// The default and an own CA file give no warning. Each weaker setting gives one warning, and the
// tds_7_0 case gives two, encryption first and then the TDS version. off_unverified has an empty
// CA file, no hostname check and TLS 1.0 on, yet it gives only the encryption warning.
TEST(ServerSecurity, EveryOptOutIsWarnedAboutAndTheSafeFormIsNot)
{
    const struct {
        const char* name;
        ServerSecurity security;
        QStringList mentions; // one warning each, in order
    } cases[] = {
        {"safe_default", ServerSecurity(), {}},
        {"own_ca_file", security(E::Require, "/etc/ssl/plant-ca.pem"), {}},
        {"off", security(E::Off), {"encryption = off"}},
        // Nothing is encrypted, so nothing about the certificate counts.
        {"off_unverified", security(E::Off, "", false, true), {"encryption = off"}},
        {"request", security(E::Request), {"encryption = request"}},
        {"unverified", security(E::Require, ""), {"ca_file is empty"}},
        {"any_name", security(E::Require, "system", false), {"check_certificate_hostname"}},
        {"tls_v1", security(E::Require, "system", true, true), {"enable_tls_v1"}},
        {"tds_7_0",
         security(E::Request, "system", true, false, "7.0"),
         {"encryption = request", "tds_version = 7.0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList warnings = c.security.warnings();
        // The counts are compared first, so an extra or missing warning fails before the prefixes
        // are matched in order.
        ASSERT_EQ(warnings.size(), c.mentions.size()) << warnings.join(u'\n').toStdString();
        for (qsizetype i = 0; i < warnings.size(); ++i)
            EXPECT_TRUE(warnings[i].startsWith(c.mentions[i])) << warnings[i].toStdString();
    }
}

TEST(ServerSecurity, FreeTdsSectionCarriesEveryChoice)
{
    // Keys come in a fixed order (host, port, tds version, encryption, ca file, check certificate
    // hostname, enable tls v1), each on its own tab-indented line under a bracketed section name.
    EXPECT_EQ(ServerSecurity().freeTdsSection("sql01", "sql01", 14580),
              "[sql01]\n\thost = sql01\n\tport = 14580\n\ttds version = 7.4\n\tencryption = "
              "require\n\tca file = system\n\tcheck certificate hostname = yes\n\tenable tls v1 = "
              "no\n");
    // No CA file: FreeTDS then verifies nothing; the key is left out.
    EXPECT_EQ(security(E::Request, "", false, true, "7.2").freeTdsSection("s", "10.0.0.5", 1433),
              "[s]\n\thost = 10.0.0.5\n\tport = 1433\n\ttds version = 7.2\n\tencryption = "
              "request\n\tcheck certificate hostname = no\n\tenable tls v1 = yes\n");
}

TEST(ServerSecurity, ATextThatWouldAddLinesToFreeTdsSettingsIsRefused)
{
    // A host or a CA path from outside could otherwise slip a setting of
    // its own into the file ("dump file", another "ca file").
    const struct {
        const char* name;
        const char* host;
        const char* caFile;
    } cases[] = {
        {"line_break_in_host", "sql01\n\tdump file = /tmp/x", "system"},
        {"bracket_in_host", "sql01]\n[other", "system"},
        {"comment_in_ca_file", "sql01", "/etc/ca.pem ; and more"},
        {"line_break_in_ca_file", "sql01", "/etc/ca.pem\n\tca file = /tmp/mine.pem"},
        {"empty_host", "", "system"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty section means refused: a host or CA path containing a line break, a bracket or
        // a ';' is refused, and so is an empty host.
        EXPECT_TRUE(security(E::Require, c.caFile)
                        .freeTdsSection(QString::fromUtf8(c.host), QString::fromUtf8(c.host), 1)
                        .isEmpty());
    }
    // An unsupported TDS version, here 8.0, is refused in the same way.
    EXPECT_TRUE(security(E::Require, "system", true, false, "8.0")
                    .freeTdsSection("sql01", "sql01", 1)
                    .isEmpty());
}

// As tested, the product version's major number decides the TDS version: 7 gives 7.0, 8 gives 7.1,
// 9 gives 7.2, 10 (including 10.50) gives 7.3, and 11 and 15 give 7.4. An empty product version
// gives an empty version.
TEST(ServerHandshake, ProductVersionGivesTheServersTdsVersion)
{
    const struct {
        const char* product;
        const char* tds;
    } cases[] = {
        {"7.0.623", "7.0"},    {"8.0.194", "7.1"},   {"9.0.1399", "7.2"},  {"10.0.1600", "7.3"},
        {"10.50.1600", "7.3"}, {"11.0.2100", "7.4"}, {"15.0.2000", "7.4"}, {"", ""}};
    for (const auto& c : cases) {
        ServerHandshake h;
        h.productVersion = QString::fromUtf8(c.product);
        EXPECT_EQ(h.serverTdsVersion(), QString::fromUtf8(c.tds)) << c.product;
    }
}

TEST(ServerHandshake, RefusalsNameTheSettingThatChangesThem)
{
    using Offer = ServerHandshake::Offer;
    // Makes a handshake in which the server answered, with product 15.0.2000 and the given offer,
    // before any TLS.
    const auto answered = [](Offer offer) {
        ServerHandshake h;
        h.reach = ServerHandshake::Reach::Answered;
        h.productVersion = QStringLiteral("15.0.2000");
        h.offer = offer;
        return h;
    };
    // TLS was tried and the server would speak only TLS 1.0.
    ServerHandshake tlsV1 = answered(Offer::Session);
    tlsV1.tlsTried = true;
    tlsV1.onlyTlsV1 = true;
    // TLS completed but verification reported a problem. The subject and the SHA-256 fingerprint
    // are expected to appear in the refusal.
    ServerHandshake unknownCa = answered(Offer::Session);
    unknownCa.tlsTried = unknownCa.tlsDone = true;
    unknownCa.subject = QStringLiteral("CN=localhost");
    unknownCa.sha256 = QStringLiteral("AB:CD");
    unknownCa.verifyProblem = QStringLiteral("The certificate is NOT trusted.");
    // The server refused the pre-login, and every other field keeps its default.
    ServerHandshake oldServer;
    oldServer.reach = ServerHandshake::Reach::PreLoginRefused;
    // This copies unknownCa, clears the problem and marks it verified at TLS 1.2. onlyTls13
    // differs from it only in the TLS version.
    ServerHandshake verified = unknownCa;
    verified.verifyProblem.clear();
    verified.verified = true;
    verified.tlsVersion = QStringLiteral("TLS1.2");
    ServerHandshake onlyTls13 = verified;
    onlyTls13.tlsVersion = QStringLiteral("TLS1.3");

    const struct {
        const char* name;
        ServerHandshake handshake;
        ServerSecurity security;
        QStringList says; // empty: taken
    } cases[] = {
        {"no_certificate_required",
         answered(Offer::None),
         ServerSecurity(),
         {"no encryption", "encryption = require"}},
        {"no_certificate_requested", answered(Offer::None), security(E::Request), {}},
        {"login_only_required",
         answered(Offer::LoginOnly),
         ServerSecurity(),
         {"login only", "encryption = require"}},
        {"login_only_requested", answered(Offer::LoginOnly), security(E::Request), {}},
        {"only_tls_v1", tlsV1, ServerSecurity(), {"only TLS 1.0", "enable_tls_v1 = true"}},
        {"unknown_ca",
         unknownCa,
         ServerSecurity(),
         {"does not verify", "CN=localhost", "SHA-256 AB:CD", "ca_file = system"}},
        {"unknown_ca_unverified", unknownCa, security(E::Require, ""), {}},
        {"verified", verified, ServerSecurity(), {}},
        {"only_tls_1_3", onlyTls13, ServerSecurity(), {"TLS 1.3", "TLS 1.2"}},
        {"older_than_asked", oldServer, ServerSecurity(), {"pre-login", "tds_version = 7.4"}},
        {"old_server_asked_as_such", oldServer, security(E::Off, "", true, false, "7.0"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each refusal must name the setting that would change it. For example, unknown_ca under
        // the default security names ca_file, while the same handshake with an empty CA file is
        // taken. An empty refusal means taken, and each expected part may appear anywhere in the
        // text.
        const QString refusal = handshakeRefusal(c.handshake, c.security);
        EXPECT_EQ(refusal.isEmpty(), c.says.isEmpty()) << refusal.toStdString();
        for (const QString& part : c.says)
            EXPECT_TRUE(refusal.contains(part))
                << part.toStdString() << " in " << refusal.toStdString();
    }
    // Requiring encryption with TDS 7.0 is refused on the settings alone, while TDS 7.0 with
    // encryption off is not.
    EXPECT_FALSE(settingsRefusal(security(E::Require, "system", true, false, "7.0")).isEmpty());
    EXPECT_TRUE(settingsRefusal(security(E::Off, "system", true, false, "7.0")).isEmpty());
}

} // namespace

// Which computers may hand boxes to the conveyor server, and how often a refused one is told.

#include "channels/AcessoEsteira.h"

#include <gtest/gtest.h>

using namespace orvex;

namespace {

struct Caso {
    const char* pares;  // "--conveyor-peers"; empty: any peer
    const char* par;
    bool permitido;
};

class ParesDaEsteira : public ::testing::TestWithParam<Caso> {};

TEST_P(ParesDaEsteira, OnlyTheListedAddressesAndNetworksArePermitted) {
    TAcessoEsteira acesso;
    if (*GetParam().pares) acesso.pares = leParesDaEsteira(QString::fromLatin1(GetParam().pares));
    EXPECT_EQ(acesso.permite(QHostAddress(QString::fromLatin1(GetParam().par))),
              GetParam().permitido);
}

INSTANTIATE_TEST_SUITE_P(Casos, ParesDaEsteira,
                         ::testing::Values(Caso{"", "192.0.2.7", true},
                                           Caso{"192.0.2.7", "192.0.2.7", true},
                                           Caso{"192.0.2.7", "192.0.2.8", false},
                                           // A dual-stack server sees IPv4 peers mapped into IPv6.
                                           Caso{"192.0.2.7", "::ffff:192.0.2.7", true},
                                           Caso{"10.1.0.0/16, 192.0.2.7", "10.1.200.3", true},
                                           Caso{"10.1.0.0/16", "10.2.0.1", false},
                                           Caso{"2001:db8::/32", "2001:db8::5", true},
                                           Caso{"2001:db8::1", "2001:db8::2", false}));

TEST(AcessoEsteira, AddressesThatCannotBeReadAreRefused) {
    for (const char* lista : {"plc-3", "10.0.0.1,,x", ",", "10.0.0.0/40"})
        EXPECT_THROW(leParesDaEsteira(QString::fromLatin1(lista)), std::invalid_argument) << lista;
    EXPECT_THROW(leEnderecoDeEscuta("localhost"), std::invalid_argument);
    EXPECT_EQ(leEnderecoDeEscuta(" 127.0.0.1 "), QHostAddress(QHostAddress::LocalHost));
}

// A port scan from one address gives one line a minute, and every other address its own.
TEST(AcessoEsteira, ARefusedAddressIsToldAtMostOnceAMinute) {
    TAvisoConexaoRecusada aviso;
    const auto t0 = TAvisoConexaoRecusada::Relogio::time_point{};
    const QHostAddress a("192.0.2.7"), b("192.0.2.8");
    EXPECT_TRUE(aviso.deveAvisar(a, t0));
    EXPECT_FALSE(aviso.deveAvisar(a, t0 + std::chrono::seconds(59)));
    EXPECT_TRUE(aviso.deveAvisar(b, t0 + std::chrono::seconds(59)));
    EXPECT_TRUE(aviso.deveAvisar(a, t0 + std::chrono::seconds(60)));
}

}  // namespace

/*
 * Stores settings for two stations and checks what CarregaParametrosPeriferico makes of them for a
 * company, a station and an item number, where 0 asks for the default item. The result is layered:
 * an item's values go over the station's, and a scale model named by the item supplies its own
 * name, routine and sequence settings. The loader is given no connection, so the fixture's
 * database must be open before it is called. The last tests check how stored names of parity and
 * flow control turn into enum values.
 */
#include "peripherals/ParametrizacaoPeriferico.h"

#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace orvex;

namespace {

// A station "EST01" of company 1 with station-level scale settings and two scale items: item 10
// (default by a null PADRAO) overrides some settings and names a scale model; item 11
// (PADRAO 0) is a network scale.
class ParametrosPeriferico : public testing::Test {
protected:
    void SetUp() override {
        // Station and item hold different values for the same setting, such as com1 and com3 or
        // 9600 and 4800, so each expectation shows which level it came from. Keep them different
        // when changing the rows. The model comes first and the items last, because they refer to
        // the others by id.
        db.exec(R"(
insert into orvex_pcp.balanca (id_balanca, nome_modelo_balanca, rotina, forma_envio_peso,
  posicao_inicio_seq_pesagem, tamanho_seq_pesagem)
values (5, 'toledo 9091', 'f', 1, 3, 4);
insert into orvex_pcp.parametro_balanca (id_parametro_balanca, codigo_empresa, estacao, balanca,
  porta, bits_segundos, bits_dados, bits_parada, paridade, controle_fluxo, armazena_buffer,
  caracter_estab, caracter_zerada, inicio_string, fim_string, numero_decimais, posicoes_estab,
  posicoes_peso, quantidade_verificacao_peso, sleep, tamanho_string,
  utiliza_estabilizacao_balanca, utiliza_estabilizacao_balancao, variacao_verificacao_peso,
  porta_leitor, tipo_leitor, string_inicio_leitor, string_fim_leitor, bits_segundos_leitor,
  bits_dados_leitor, bits_parada_leitor, paridade_leitor, controle_fluxo_leitor,
  usa_spool_impressao_etiqueta, terminal_sem_porta_serial, equip_clas_bits_parada,
  equip_clas_porta, porta_impressora_1)
values (1, 1, 'EST01', 'modelo da estação', 'com1', 9600, 8, 1, 'ímpar', 'Hardware', 1,
  'EST', 'Z', 2, 3, 3, 1, 2, 3, 50, 6, 0, 0, 2.7, 'com2', 'S', 'ab', 'cd', 19200, 7, 1.5,
  'Par', 'Xon/Xoff', 1, 0, 1.9, 'com9', '/dev/usb/lp0');
insert into orvex_pcp.parametro_balanca_item (id_parametro_balanca_item, id_parametro_balanca,
  id_balanca, padrao, comunicacao, porta, detectar_porta_serial, bits_segundos, paridade,
  caracter_estab, tamanho_buffer, protocolo_captura_peso)
values (10, 1, 5, null, 'S', 'com3', 1, 4800, 'Espaço', 'I', 21, 1);
insert into orvex_pcp.parametro_balanca_item (id_parametro_balanca_item, id_parametro_balanca,
  padrao, comunicacao, ip, ip_porta, tamanho_buffer)
values (11, 1, 0, 'I', '10.0.0.7', 40001, null);
insert into orvex_pcp.parametro_balanca (id_parametro_balanca, codigo_empresa, estacao, balanca)
values (2, 1, 'EST02', 'Balança Sem Item');
)");
    }

    test::TestDatabase db;
};

// Company 7 has no row, so these are the values the result starts with. They differ from what a
// null column gives: here stabilisation is 1 and parity is ppNenhum, while a row with nulls yields
// 0 and ppEspaco.
TEST_F(ParametrosPeriferico, NoRowKeepsTheInitialValues) {
    const auto r = CarregaParametrosPeriferico(7, "EST01", 0);
    EXPECT_FALSE(r.Parametrizado);
    EXPECT_TRUE(r.PortaComunicacao.isEmpty());
    EXPECT_TRUE(r.Balanca.isEmpty());
    EXPECT_EQ(r.UtilizaEstabilizacaoBalanca, 1);
    EXPECT_EQ(r.UtilizaEstabilizacaoBalancao, 1);
    EXPECT_EQ(r.Paridade, TParidadePeriferico::ppNenhum);
    EXPECT_EQ(r.ControleFluxo, TControleFluxo::cfNenhum);
    EXPECT_EQ(r.id_parametro_balanca_item.toInt(), 0);
    EXPECT_EQ(r.TamanhoBuffer, 0);
}

// Item 10 is chosen because its null PADRAO counts as default, while item 11 has 0. Its port,
// speed and parity replace the station's.
TEST_F(ParametrosPeriferico, DefaultItemOverridesTheStationSettings) {
    const auto r = CarregaParametrosPeriferico(1, "EST01", 0);
    ASSERT_TRUE(r.Parametrizado);
    EXPECT_EQ(r.id_parametro_balanca_item.toDouble(), 10.0);
    // Stored as com3: port names come back in upper case.
    EXPECT_EQ(r.PortaComunicacao, "COM3");
    EXPECT_EQ(r.BitsSegundos, 4800);
    EXPECT_EQ(r.Paridade, TParidadePeriferico::ppEspaco);
    EXPECT_EQ(r.CaracterEstab, "I");
    EXPECT_EQ(r.TamanhoBuffer, 21);
    EXPECT_EQ(r.protocoloBalancaPrix, 1);
    EXPECT_EQ(r.protocoloCapturaPeso, 1);
    EXPECT_EQ(r.detectar_porta_serial, 1);
    EXPECT_EQ(r.balancaComunicacao, "S");
    // The model gives its name (upper case), routine and sequence settings.
    EXPECT_EQ(r.Balanca, "TOLEDO 9091");
    EXPECT_EQ(r.TipoRotinaBalanca, "F");
    EXPECT_EQ(r.FormaEnvioPeso, 1);
    EXPECT_EQ(r.PosicaoInicioIndicadorPesagem, 3);
    EXPECT_EQ(r.TamanhoIndicadorPesagem, 4);
    // What the item leaves null comes from the station.
    EXPECT_EQ(r.BitsDados, 8);
    EXPECT_DOUBLE_EQ(r.BitsParada, 1.0);
    EXPECT_EQ(r.ControleFluxo, TControleFluxo::cfHardware);
    EXPECT_EQ(r.CaracterOsc, "Z");
    EXPECT_EQ(r.TempoEspera, 50);
    EXPECT_EQ(r.CaracterInicio, 2);
    EXPECT_EQ(r.CaracterFim, 3);
    EXPECT_EQ(r.PosicoesInicioPeso, 2);
    EXPECT_EQ(r.PosicoesInicioEstab, 1);
    EXPECT_EQ(r.TamanhoString, 6);
    EXPECT_EQ(r.NumeroDecimais, 3);
    EXPECT_EQ(r.QuantidadeVerificacaoPeso, 3);
    EXPECT_EQ(r.UtilizaEstabilizacaoBalanca, 0);
    EXPECT_EQ(r.UtilizaEstabilizacaoBalancao, 0);
    EXPECT_TRUE(r.ArmazenaBuffer);
    EXPECT_EQ(r.id_parametro_balanca.toDouble(), 1.0);
}

TEST_F(ParametrosPeriferico, StationLevelFieldsFollowTheirRules) {
    const auto r = CarregaParametrosPeriferico(1, "EST01", 0);
    // The stored value is 2.7, so it is cut and not rounded, which would give 3.
    EXPECT_DOUBLE_EQ(r.VariacaoVerificacaoPeso, 2.0);  // fraction dropped
    // Cut in the same way: 1.9 gives 1.0. The reader's stop bits below keep their fraction, since
    // 1.5 is a real setting there.
    EXPECT_DOUBLE_EQ(r.EquipClasBitsParada, 1.0);
    EXPECT_EQ(r.PortaComunicacaoLeitor, "COM2");
    EXPECT_EQ(r.TipoLeitor, "S");
    EXPECT_EQ(r.StringInicioLeitor, "ab");
    EXPECT_EQ(r.StringFimLeitor, "cd");
    EXPECT_EQ(r.BitsSegundosLeitor, 19200);
    EXPECT_EQ(r.BitsDadosLeitor, 7);
    EXPECT_DOUBLE_EQ(r.BitsParadaLeitor, 1.5);
    EXPECT_EQ(r.ParidadeLeitor, TParidadePeriferico::ppPar);
    EXPECT_EQ(r.ControleFluxoLeitor, TControleFluxo::cfNenhum);  // Xon/Xoff is no known name
    EXPECT_TRUE(r.UsaSpoolImpressaoEtiqueta);
    EXPECT_EQ(r.EquipClasPortaComunicacao, "COM9");
    EXPECT_EQ(r.portaImpressora1, "/dev/usb/lp0");                 // as read, not upper case
    EXPECT_EQ(r.ParidadeLeitorPH, TParidadePeriferico::ppEspaco);  // null
}

// Item 11 is not the default and is found by its number alone. It leaves port and parity null, so
// those come from the station.
TEST_F(ParametrosPeriferico, ExplicitItemIsTakenWhateverItsDefaultFlag) {
    const auto r = CarregaParametrosPeriferico(1, "EST01", 11);
    ASSERT_TRUE(r.Parametrizado);
    EXPECT_EQ(r.id_parametro_balanca_item.toDouble(), 11.0);
    EXPECT_EQ(r.balancaComunicacao, "I");
    EXPECT_EQ(r.balancaIP, "10.0.0.7");
    EXPECT_EQ(r.balancaIpPorta, 40001);
    // A null size in the item reads as 0.
    EXPECT_EQ(r.TamanhoBuffer, 0);
    EXPECT_EQ(r.Paridade, TParidadePeriferico::ppImpar);  // the station's "ímpar"
    EXPECT_EQ(r.PortaComunicacao, "COM1");
    EXPECT_EQ(r.TipoRotinaBalanca, "G");  // no model
    // Without a model the station's text is the name, in upper case including its accented
    // letters.
    EXPECT_EQ(r.Balanca, "MODELO DA ESTAÇÃO");
}

// Having no item is no failure when item 0 is asked for: the station's row alone is enough, and
// the item id stays 0.
TEST_F(ParametrosPeriferico, StationWithoutItemsFallsBackOnItsOwnSettings) {
    const auto r = CarregaParametrosPeriferico(1, "EST02", 0);
    ASSERT_TRUE(r.Parametrizado);
    EXPECT_EQ(r.TipoRotinaBalanca, "G");
    EXPECT_EQ(r.Balanca, "BALANÇA SEM ITEM");
    EXPECT_EQ(r.id_parametro_balanca_item.toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(r.BitsParada, 0.0);
    EXPECT_EQ(r.UtilizaEstabilizacaoBalanca, 0);  // a null column reads as 0
    EXPECT_EQ(r.Paridade, TParidadePeriferico::ppEspaco);
}

// The station exists, but an item asked for by number must exist as well. There is no return to
// the station's own settings as there is for item 0.
TEST_F(ParametrosPeriferico, UnknownItemGivesNoRow) {
    EXPECT_FALSE(CarregaParametrosPeriferico(1, "EST01", 99).Parametrizado);
}

// A stored name and the parity expected for it.
struct TextoParidade {
    const char* texto;
    TParidadePeriferico esperado;
};

class Paridade : public testing::TestWithParam<TextoParidade> {};

TEST_P(Paridade, FromItsStoredName) {
    // The names hold accented letters, so they are decoded as UTF-8; otherwise "Ímpar" would not
    // be recognised.
    EXPECT_EQ(paridadeDoTexto(QString::fromUtf8(GetParam().texto)), GetParam().esperado);
}

// Case does not matter, even for the accented letter, but the accent does: "Impar" matches no
// name. Unknown and empty texts both end as ppEspaco, the same value as "Espaço", so the result
// does not tell them apart.
INSTANTIATE_TEST_SUITE_P(Nomes, Paridade,
                         testing::Values(TextoParidade{"Nenhum", TParidadePeriferico::ppNenhum},
                                         TextoParidade{"par", TParidadePeriferico::ppPar},
                                         TextoParidade{"Ímpar", TParidadePeriferico::ppImpar},
                                         TextoParidade{"íMPAR", TParidadePeriferico::ppImpar},
                                         TextoParidade{"Impar", TParidadePeriferico::ppEspaco},
                                         TextoParidade{"Marca", TParidadePeriferico::ppMarca},
                                         TextoParidade{"Espaço", TParidadePeriferico::ppEspaco},
                                         TextoParidade{"", TParidadePeriferico::ppEspaco}));

TEST(ControleFluxo, FromItsStoredName) {
    EXPECT_EQ(controleFluxoDoTexto("nenhum"), TControleFluxo::cfNenhum);
    EXPECT_EQ(controleFluxoDoTexto("Hardware"), TControleFluxo::cfHardware);
    EXPECT_EQ(controleFluxoDoTexto("software"), TControleFluxo::cfSoftware);
    // An unknown name gives cfNenhum, the same as the stored word for none.
    EXPECT_EQ(controleFluxoDoTexto("Xon/Xoff"), TControleFluxo::cfNenhum);
    // The second argument is what an empty text gives.
    EXPECT_EQ(controleFluxoDoTexto("", TControleFluxo::cfSoftware), TControleFluxo::cfSoftware);
}

}  // namespace

/*
 * Loads the device settings of one weighing station from the database into a single record.
 * CarregaParametrosPeriferico completes the statement for a given scale item or for the default
 * one, runs it, and wraps the first row in a Row. The load functions then each copy one device's
 * columns into the record, with Row's accessors fixing how a column becomes a number, flag, port
 * name or enumeration. They write separate fields, so their order among themselves is free, but
 * all depend on the column names and aliases of the one statement.
 */
#include "peripherals/ParametrizacaoPeriferico.h"

#include "database/Query.h"

#include <cmath>

namespace orvex {

// Case doesn't matter, but the accent does: "ímpar" is recognised and "impar" is not. Any text
// outside the four names, empty text included, gives ppEspaco, so that value doesn't prove the
// setting was filled in.
TParidadePeriferico paridadeDoTexto(const QString& texto) {
    const QString nome = texto.toUpper();
    if (nome == u"NENHUM") return TParidadePeriferico::ppNenhum;
    if (nome == u"PAR") return TParidadePeriferico::ppPar;
    if (nome == u"ÍMPAR") return TParidadePeriferico::ppImpar;
    if (nome == u"MARCA") return TParidadePeriferico::ppMarca;
    return TParidadePeriferico::ppEspaco;
}

// Unlike the parity conversion, this one lets the caller choose what an unknown or empty text
// means. Row::flow passes no fallback and so relies on the default in the declaration.
TControleFluxo controleFluxoDoTexto(const QString& texto, TControleFluxo fallback) {
    const QString nome = texto.toUpper();
    if (nome == u"NENHUM") return TControleFluxo::cfNenhum;
    if (nome == u"HARDWARE") return TControleFluxo::cfHardware;
    if (nome == u"SOFTWARE") return TControleFluxo::cfSoftware;
    return fallback;
}

namespace {

// Item settings override the station's; the scale model gives its name, routine and the three
// sequence settings. Outer joins keep a station row that has no item or no model.
const char* const parameterStatement = R"(SELECT /*ROTINASBALANCA*/
 NVL(PBI.ARMAZENA_BUFFER, P.ARMAZENA_BUFFER) ARMAZENA_BUFFER,
 NVL(PBI.BITS_DADOS, P.BITS_DADOS) BITS_DADOS,
 NVL(PBI.BITS_PARADA, P.BITS_PARADA) BITS_PARADA,
 NVL(PBI.BITS_SEGUNDOS, P.BITS_SEGUNDOS) BITS_SEGUNDOS,
 NVL(PBI.CARACTER_ESTAB, P.CARACTER_ESTAB) CARACTER_ESTAB,
 NVL(PBI.CARACTER_ZERADA, P.CARACTER_ZERADA) CARACTER_ZERADA,
 NVL(PBI.CASAS_DECIMAIS_ARREDONDA_PESO, P.CASAS_DECIMAIS_ARREDONDA_PESO) CASAS_DECIMAIS_ARREDONDA_PESO,
 NVL(PBI.CONTROLE_FLUXO, P.CONTROLE_FLUXO) CONTROLE_FLUXO,
 NVL(PBI.FIM_STRING, P.FIM_STRING) FIM_STRING,
 NVL(PBI.INICIO_STRING, P.INICIO_STRING) INICIO_STRING,
 NVL(PBI.INTERVALO_PESO, P.INTERVALO_PESO) INTERVALO_PESO,
 NVL(PBI.MASCARA_STRING_PESO, P.MASCARA_STRING_PESO) MASCARA_STRING_PESO,
 NVL(PBI.NUMERO_DECIMAIS, P.NUMERO_DECIMAIS) NUMERO_DECIMAIS,
 NVL(PBI.PARIDADE, P.PARIDADE) PARIDADE,
 NVL(PBI.PORTA, P.PORTA) PORTA,
 NVL(PBI.POSICOES_ESTAB, P.POSICOES_ESTAB) POSICOES_ESTAB,
 NVL(PBI.POSICOES_PESO, P.POSICOES_PESO) POSICOES_PESO,
 NVL(PBI.QUANTIDADE_VERIFICACAO_PESO, P.QUANTIDADE_VERIFICACAO_PESO) QUANTIDADE_VERIFICACAO_PESO,
 NVL(PBI.SLEEP, P.SLEEP) SLEEP,
 NVL(PBI.TAMANHO_STRING, P.TAMANHO_STRING) TAMANHO_STRING,
 NVL(PBI.UTILIZA_ESTABILIZACAO_BALANCA, P.UTILIZA_ESTABILIZACAO_BALANCA) UTILIZA_ESTABILIZACAO_BALANCA,
 NVL(PBI.VARIACAO_VERIFICACAO_PESO, P.VARIACAO_VERIFICACAO_PESO) VARIACAO_VERIFICACAO_PESO,
 NVL(B.NOME_MODELO_BALANCA, P.BALANCA) NOME_MODELO_BALANCA,
 NVL(B.ROTINA, 'G') ROTINA,
 P.UTILIZA_ESTABILIZACAO_BALANCAO, P.PORTA_LEITOR, P.TIPO_LEITOR, P.STRING_INICIO_LEITOR,
 P.STRING_FIM_LEITOR, P.BITS_SEGUNDOS_LEITOR, P.BITS_DADOS_LEITOR, P.BITS_PARADA_LEITOR,
 P.USA_SPOOL_IMPRESSAO_ETIQUETA, P.TERMINAL_SEM_PORTA_SERIAL, P.PARIDADE_LEITOR,
 P.CONTROLE_FLUXO_LEITOR, P.TAMANHO_STRING_LEITOR_PH, P.NUMERO_DECIMAIS_MEDICAO_PH,
 P.POSICAO_INICIO_MEDICAO_PH, P.TAMANHO_MEDICAO_PH, P.STRING_FIM_LEITOR_PH,
 P.STRING_INICIO_LEITOR_PH, P.CONTROLE_FLUXO_LEITOR_PH, P.BITS_PARADA_LEITOR_PH,
 P.PARIDADE_LEITOR_PH, P.BITS_DADOS_LEITOR_PH, P.BITS_SEGUNDOS_LEITOR_PH, P.PORTA_LEITOR_PH,
 P.TIPO_LEITOR_PH, P.UTILIZA_RFID, P.UTILIZA_LEITOR_PH, P.EQUIP_CLAS_CONFIRMACAO_AUTO,
 P.EQUIP_CLAS_CARC_INI_STR, P.EQUIP_CLAS_CARC_FIM_STR, P.EQUIP_CLAS_UTILIZA, P.EQUIP_CLAS_PORTA,
 P.EQUIP_CLAS_BITS_SEGUNDOS, P.EQUIP_CLAS_BITS_DADOS, P.EQUIP_CLAS_PARIDADE,
 P.EQUIP_CLAS_BITS_PARADA, P.EQUIP_CLAS_CONTROLE_FLUXO, P.EQUIP_CLAS_INICIO_TOUCINHO,
 P.EQUIP_CLAS_TAMANHO_TOUCINHO, P.EQUIP_CLAS_INICIO_LOMBO, P.EQUIP_CLAS_TAMANHO_LOMBO,
 P.EQUIP_CLAS_INICIO_PCM, P.EQUIP_CLAS_TAMANHO_PCM, PBI.COMANDO_LEITURA_BALANCA,
 PBI.PROTOCOLO_CAPTURA_PESO, P.TROCAR_PROD_BALANCA_ZERADA, PBI.COMUNICACAO,
 PBI.id_parametro_balanca_item, PBI.detectar_porta_serial, PBI.IP, PBI.IP_PORTA,
 P.PORTA_IMPRESSORA_1, P.PORTA_IMPRESSORA_2, P.TERMINAL_DIF, PBI.ID_PARAMETRO_BALANCA_ITEM,
 NVL(PBI.TAMANHO_BUFFER, 0) TAMANHO_BUFFER, P.ENVIAR_FEEDBACK_LEITOR_SERIAL, P.TIPO_LEITOR_2,
 P.PORTA_LEITOR_2, P.BITS_SEGUNDOS_LEITOR_2, P.BITS_DADOS_LEITOR_2, P.PARIDADE_LEITOR_2,
 P.BITS_PARADA_LEITOR_2, P.CONTROLE_FLUXO_LEITOR_2, P.TAMANHO_STRING_LEITOR_2,
 P.STRING_INICIO_LEITOR_2, P.STRING_FIM_LEITOR_2, P.ENV_FEEDBACK_LEITOR_SERIAL_2,
 P.ATIVA_LEITOR_2, P.ID_PARAMETRO_BALANCA,
 NVL(PBI.FORMA_ENVIO_PESO, B.FORMA_ENVIO_PESO) FORMA_ENVIO_PESO,
 NVL(PBI.POSICAO_INICIO_SEQ_PESAGEM, B.POSICAO_INICIO_SEQ_PESAGEM) POSICAO_INICIO_SEQ_PESAGEM,
 NVL(PBI.TAMANHO_SEQ_PESAGEM, B.TAMANHO_SEQ_PESAGEM) TAMANHO_SEQ_PESAGEM
FROM ORVEX_PCP.PARAMETRO_BALANCA P
 LEFT JOIN ORVEX_PCP.PARAMETRO_BALANCA_ITEM PBI ON P.ID_PARAMETRO_BALANCA = PBI.ID_PARAMETRO_BALANCA
 LEFT JOIN ORVEX_PCP.BALANCA B ON PBI.ID_BALANCA = B.ID_BALANCA
WHERE P.ESTACAO = :NOME_ESTACAO
 AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA)";

// Reads the columns of the first row by the load rules of the record.
class Row {
public:
    // Holds a reference, so the query must stay alive and on its first row while the values are
    // read.
    explicit Row(const Query& query) : query_(query) {}

    std::int32_t integer(const char* column) const { return value(column).toInt(); }
    // Meant for values between -32768 and 32767; the cast keeps nothing beyond 16 bits.
    std::int16_t small(const char* column) const {
        return static_cast<std::int16_t>(value(column).toInt());
    }
    double real(const char* column) const { return value(column).toDouble(); }
    // Whole units only: any fraction is dropped.
    double wholeReal(const char* column) const { return std::trunc(real(column)); }
    // Only exactly 1 is true: 0, 2 and 0.5 all read as false.
    bool isOne(const char* column) const { return real(column) == 1.0; }
    QString text(const char* column) const { return value(column).toString(); }
    QString upper(const char* column) const { return text(column).toUpper(); }
    // Port names: a Windows-style name ("com3") is upper-cased as the settings always were; a
    // device path keeps its case, since Linux paths are case-sensitive.
    QString port(const char* column) const {
        const QString name = text(column);
        return name.startsWith(u'/') ? name : name.toUpper();
    }
    // Longer settings are cut to their first character; an empty one stays empty.
    QString firstCharacter(const char* column) const { return text(column).left(1); }
    TParidadePeriferico parity(const char* column) const { return paridadeDoTexto(text(column)); }
    TControleFluxo flow(const char* column) const { return controleFluxoDoTexto(text(column)); }
    // The id passes through a double, which holds whole numbers exactly up to 2^53.
    Value number(const char* column) const { return Value(real(column)); }

private:
    // Every accessor goes through here, so a column is found by the name or alias it has in the
    // statement. Renaming one there means renaming it in the load function too.
    Value value(const char* column) const { return query_.field(QString::fromLatin1(column)); }
    const Query& query_;
};

// Most of these columns arrive already merged, with the item's value before the station's, so
// nothing here needs to know which of the two supplied a setting. The exceptions come from the
// item alone, from the item or its scale model, or from the station alone.
void loadScale(TParametrizacaoPeriferico& r, const Row& row) {
    r.ArmazenaBuffer = row.isOne("ARMAZENA_BUFFER");
    // Without a scale model the statement supplies the station's own BALANCA text here.
    r.Balanca = row.upper("NOME_MODELO_BALANCA");
    // The statement gives 'G' when no model is joined or the model names no routine.
    r.TipoRotinaBalanca = row.upper("ROTINA");
    r.PortaComunicacao = row.port("PORTA");
    r.TempoEspera = row.integer("SLEEP");
    r.CaracterEstab = row.firstCharacter("CARACTER_ESTAB");
    // The value comes from CARACTER_ZERADA although the field's name differs; a search for the
    // column by field name would miss it.
    r.CaracterOsc = row.firstCharacter("CARACTER_ZERADA");
    r.MascaraStringPeso = row.text("MASCARA_STRING_PESO");
    r.UtilizaEstabilizacaoBalanca = row.integer("UTILIZA_ESTABILIZACAO_BALANCA");
    r.UtilizaEstabilizacaoBalancao = row.integer("UTILIZA_ESTABILIZACAO_BALANCAO");
    // Taken from the item alone, with 0 when there is no item or it sets no size; the station has
    // no say in it.
    r.TamanhoBuffer = row.integer("TAMANHO_BUFFER");
    r.TamanhoString = row.integer("TAMANHO_STRING");
    r.NumeroDecimais = row.integer("NUMERO_DECIMAIS");
    // The scale's start and end are read as numbers, while the readers' start and end settings
    // further down are read as text. The two kinds are not interchangeable.
    r.CaracterInicio = row.integer("INICIO_STRING");
    r.CaracterFim = row.integer("FIM_STRING");
    r.PosicoesInicioPeso = row.integer("POSICOES_PESO");
    r.PosicoesInicioEstab = row.integer("POSICOES_ESTAB");
    r.QuantidadeVerificacaoPeso = row.integer("QUANTIDADE_VERIFICACAO_PESO");
    // The fraction is dropped, not rounded: a setting of 1.9 is loaded as 1.
    r.VariacaoVerificacaoPeso = row.wholeReal("VARIACAO_VERIFICACAO_PESO");
    r.BitsSegundos = row.integer("BITS_SEGUNDOS");
    r.BitsDados = row.integer("BITS_DADOS");
    // Read as a real number so that a setting of 1.5 stop bits survives.
    r.BitsParada = row.real("BITS_PARADA");
    r.Paridade = row.parity("PARIDADE");
    r.ControleFluxo = row.flow("CONTROLE_FLUXO");
    r.IntervaloPeso = row.integer("INTERVALO_PESO");
    // This and the next two settings fall back from the item to the scale model, not to the
    // station.
    r.FormaEnvioPeso = row.integer("FORMA_ENVIO_PESO");
    r.PosicaoInicioIndicadorPesagem = row.integer("POSICAO_INICIO_SEQ_PESAGEM");
    r.TamanhoIndicadorPesagem = row.integer("TAMANHO_SEQ_PESAGEM");
    // From here to the item id the columns belong to the item alone, so a station without an item
    // has nulls in them.
    r.ComandoLeituraPrix = row.small("COMANDO_LEITURA_BALANCA");
    // One column feeds this field and the next, so both hold the same value after loading.
    r.protocoloBalancaPrix = row.small("PROTOCOLO_CAPTURA_PESO");
    r.protocoloCapturaPeso = row.small("PROTOCOLO_CAPTURA_PESO");
    r.balancaComunicacao = row.text("COMUNICACAO");
    r.balancaIP = row.text("IP");
    // Read as 32 bits before the cast, so ports above 32767 arrive intact: 40000 stays 40000,
    // which small() could not hold.
    r.balancaIpPorta = static_cast<std::uint16_t>(row.integer("IP_PORTA"));
    r.detectar_porta_serial = row.small("detectar_porta_serial");
    r.id_parametro_balanca_item = row.number("id_parametro_balanca_item");
    // The station's own id, present whenever a row is found, whereas the item id above is null if
    // no item was joined.
    r.id_parametro_balanca = row.number("ID_PARAMETRO_BALANCA");
}

// All reader columns come from the station row, so they are the same whichever scale item was
// asked for.
void loadReader(TParametrizacaoPeriferico& r, const Row& row) {
    r.PortaComunicacaoLeitor = row.port("PORTA_LEITOR");
    // Kept in the case it was stored in, unlike the scale's name and routine; a comparison
    // elsewhere has to allow for that.
    r.TipoLeitor = row.text("TIPO_LEITOR");
    r.StringInicioLeitor = row.text("STRING_INICIO_LEITOR");
    r.StringFimLeitor = row.text("STRING_FIM_LEITOR");
    r.BitsSegundosLeitor = row.integer("BITS_SEGUNDOS_LEITOR");
    r.BitsDadosLeitor = row.integer("BITS_DADOS_LEITOR");
    r.BitsParadaLeitor = row.real("BITS_PARADA_LEITOR");
    r.ParidadeLeitor = row.parity("PARIDADE_LEITOR");
    r.ControleFluxoLeitor = row.flow("CONTROLE_FLUXO_LEITOR");
    r.EnviarFeedBackLeitorSerial = row.integer("ENVIAR_FEEDBACK_LEITOR_SERIAL");
}

// Repeats the first reader's conversions on the columns ending in _2. The settings are loaded
// whether or not ATIVA_LEITOR_2 is set, so a filled port name alone doesn't mean the reader is
// active.
void loadSecondReader(TParametrizacaoPeriferico& r, const Row& row) {
    r.AtivaLeitor2 = row.integer("ATIVA_LEITOR_2");
    r.PortaComunicacaoLeitor2 = row.port("PORTA_LEITOR_2");
    r.TipoLeitor2 = row.text("TIPO_LEITOR_2");
    r.StringInicioLeitor2 = row.text("STRING_INICIO_LEITOR_2");
    r.StringFimLeitor2 = row.text("STRING_FIM_LEITOR_2");
    r.BitsSegundosLeitor2 = row.integer("BITS_SEGUNDOS_LEITOR_2");
    r.BitsDadosLeitor2 = row.integer("BITS_DADOS_LEITOR_2");
    r.BitsParadaLeitor2 = row.real("BITS_PARADA_LEITOR_2");
    r.ParidadeLeitor2 = row.parity("PARIDADE_LEITOR_2");
    r.ControleFluxoLeitor2 = row.flow("CONTROLE_FLUXO_LEITOR_2");
    // This column begins with ENV_ where the first reader's begins with ENVIAR_, so its name can't
    // be formed by just adding the suffix.
    r.EnviarFeedBackLeitorSerial2 = row.integer("ENV_FEEDBACK_LEITOR_SERIAL_2");
}

// As with the second reader, the settings are loaded whatever UTILIZA_LEITOR_PH says; the flag is
// stored beside them for the caller to check.
void loadPhReader(TParametrizacaoPeriferico& r, const Row& row) {
    r.PortaComunicacaoLeitorPH = row.port("PORTA_LEITOR_PH");
    r.TipoLeitorPH = row.text("TIPO_LEITOR_PH");
    r.BitsSegundosLeitorPH = row.integer("BITS_SEGUNDOS_LEITOR_PH");
    r.BitsDadosLeitorPH = row.integer("BITS_DADOS_LEITOR_PH");
    r.BitsParadaLeitorPH = row.real("BITS_PARADA_LEITOR_PH");
    r.ParidadeLeitorPH = row.parity("PARIDADE_LEITOR_PH");
    r.ControleFluxoLeitorPH = row.flow("CONTROLE_FLUXO_LEITOR_PH");
    r.TerminalPossuiLeitorPH = row.integer("UTILIZA_LEITOR_PH");
    r.StringInicioLeitorPH = row.text("STRING_INICIO_LEITOR_PH");
    r.StringFimLeitorPH = row.text("STRING_FIM_LEITOR_PH");
    r.TamanhoMedicaoPH = row.integer("TAMANHO_MEDICAO_PH");
    r.PosicaoInicioMedicaoPH = row.integer("POSICAO_INICIO_MEDICAO_PH");
    r.NumeroDecimaisMedicaoPH = row.integer("NUMERO_DECIMAIS_MEDICAO_PH");
}

// Uses the same conversions as the other serial devices, apart from the stop bits, and stores each
// start and size as a 16-bit number.
void loadClassification(TParametrizacaoPeriferico& r, const Row& row) {
    r.EquipClasConfirmacaoAuto = row.isOne("EQUIP_CLAS_CONFIRMACAO_AUTO");
    r.EquipClasCarcIniStr = row.text("EQUIP_CLAS_CARC_INI_STR");
    r.EquipClasCarcFimStr = row.text("EQUIP_CLAS_CARC_FIM_STR");
    r.EquipClasPortaComunicacao = row.port("EQUIP_CLAS_PORTA");
    r.EquipClasBitsSegundos = row.integer("EQUIP_CLAS_BITS_SEGUNDOS");
    r.EquipClasBitsDados = row.integer("EQUIP_CLAS_BITS_DADOS");
    // Cut to a whole number, while the stop bits of the scale and the readers keep their fraction.
    r.EquipClasBitsParada = row.wholeReal("EQUIP_CLAS_BITS_PARADA");
    r.EquipClasParidade = row.parity("EQUIP_CLAS_PARIDADE");
    r.EquipClasControleFluxo = row.flow("EQUIP_CLAS_CONTROLE_FLUXO");
    r.PosicaoInicialToucinho = row.small("EQUIP_CLAS_INICIO_TOUCINHO");
    r.TamanhoToucinho = row.small("EQUIP_CLAS_TAMANHO_TOUCINHO");
    r.PosicaoInicialLombo = row.small("EQUIP_CLAS_INICIO_LOMBO");
    r.TamanhoLombo = row.small("EQUIP_CLAS_TAMANHO_LOMBO");
    // The lean meat fields take the columns ending in PCM; the pair must stay matched, start with
    // start and size with size.
    r.PosicaoCarneMagra = row.small("EQUIP_CLAS_INICIO_PCM");
    r.TamanhoCarneMagra = row.small("EQUIP_CLAS_TAMANHO_PCM");
}

// Settings of the station as a whole, read from the station row and so independent of the chosen
// item.
void loadStation(TParametrizacaoPeriferico& r, const Row& row) {
    r.UsaSpoolImpressaoEtiqueta = row.isOne("USA_SPOOL_IMPRESSAO_ETIQUETA");
    // Stored as the number itself, so a value other than 0 or 1 reaches the caller, whereas
    // isOne() above would turn it into false.
    r.TerminalSemPortaSerial = row.integer("TERMINAL_SEM_PORTA_SERIAL");
    r.utilizaRFID = row.integer("UTILIZA_RFID");
    r.trocarProdBalancaZerada = row.small("TROCAR_PROD_BALANCA_ZERADA");
    // Printer ports are read as plain text and keep their case; the upper-casing that port() gives
    // the serial ports isn't applied.
    r.portaImpressora1 = row.text("PORTA_IMPRESSORA_1");
    r.portaImpressora2 = row.text("PORTA_IMPRESSORA_2");
    r.terminalDIF = row.small("TERMINAL_DIF");
}

}  // namespace

// An itemBalanca of 0 asks for the station's default item, any other value for that item's id.
// When no row matches, the record comes back as constructed, so callers should look at
// Parametrizado before using the rest.
TParametrizacaoPeriferico CarregaParametrosPeriferico(int codigoEmpresa, const QString& nomeEstacao,
                                                      int itemBalanca) {
    TParametrizacaoPeriferico r;
    Query query;
    // The text ends inside its WHERE clause, which lets the conditions below be appended with AND.
    // Anything added after those conditions, such as an ORDER BY, would have to come last.
    query.setSql(QString::fromUtf8(parameterStatement));
    if (itemBalanca != 0) {
        // Comparing an item column discards rows with no item, so here the outer join no longer
        // keeps a station without one: an unknown id gives an empty result.
        query.addSql(QStringLiteral("AND PBI.ID_PARAMETRO_BALANCA_ITEM = :ITEM_BALANCA"));
    } else {
        // A null PADRAO counts as 1. That keeps a station with no item at all, whose joined
        // columns are null, as well as an item that leaves the flag unset.
        query.addSql(QStringLiteral("AND NVL(PBI.PADRAO,1) = 1"));
        // Keeps ITEM_BALANCA in the text so that both variants bind the same parameters.
        query.addSql(QStringLiteral("AND :ITEM_BALANCA = :ITEM_BALANCA"));
    }
    query.param(QStringLiteral("NOME_ESTACAO")) = nomeEstacao;
    query.param(QStringLiteral("CODIGO_EMPRESA")) = codigoEmpresa;
    // In the default variant this binds 0, and the added condition becomes 0 = 0, which filters
    // nothing.
    query.param(QStringLiteral("ITEM_BALANCA")) = itemBalanca;
    query.open();
    if (query.isEmpty()) return r;
    // Only the first row is read, and the statement sets no order among several matching items.
    const Row row(query);
    // Set only once a row has been found, which tells loaded settings from an untouched record.
    r.Parametrizado = true;
    loadScale(r, row);
    loadReader(r, row);
    loadSecondReader(r, row);
    loadPhReader(r, row);
    loadClassification(r, row);
    loadStation(r, row);
    return r;
}

}  // namespace orvex

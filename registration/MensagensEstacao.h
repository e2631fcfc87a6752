#pragma once
// Every text the station stores in its production log: the error messages (a code and its
// description) and the success text. A box carries at most one of them, the first failure found.

#include <QString>

#include <array>

namespace orvex::mensagens {

inline const QString ERROR_0001 =
    QStringLiteral("ERROR_0001: Não leitura de pré-etiqueta na balança");
inline const QString ERROR_0002 = QStringLiteral("ERROR_0002: Não leitura de peso na balança");
inline const QString ERROR_0003 =
    QStringLiteral("ERROR_0003: Peso fora do range ou diferente com o primário");
inline const QString ERROR_0004 =
    QStringLiteral("ERROR_0004: Código não gerado no encaixotamento (Caixa não existe)");
inline const QString ERROR_0005 =
    QStringLiteral("ERROR_0005: Código com etiqueta de caixa gerada (Caixa já utilizada)");
inline const QString ERROR_0006 = QStringLiteral("ERROR_0006: Código sem ordem de produção");
inline const QString ERROR_0007 = QStringLiteral("ERROR_0007: Peso médio não coincide com pesagem");
inline const QString ERROR_0008 = QStringLiteral("ERROR_0008: Peso abaixo do permitido");
inline const QString ERROR_0009 = QStringLiteral("ERROR_0009: Peso acima do permitido");
inline const QString ERROR_0010 = QStringLiteral("ERROR_0010: Não leitura de quantidade de peças");
inline const QString ERROR_0011 =
    QStringLiteral("ERROR_0011: Quantidade de peças abaixo do permitido");
inline const QString ERROR_0012 =
    QStringLiteral("ERROR_0012: Quantidade de peças acima do permitido");
inline const QString ERROR_0013 = QStringLiteral("ERROR_0013: Quantidade de OP acima do permitido");
inline const QString ERROR_0014 = QStringLiteral(
    "ERROR_0014: Linha de produção não está ativa ou não pertence a linha automática");
inline const QString ERROR_0015 = QStringLiteral(
    "ERROR_0015: Utilização de peso padrão fora do limite mínimo e máximo permitidos");
inline const QString ERROR_0016 = QStringLiteral("ERROR_0016: Item já concluído!");
inline const QString ERROR_0017 = QStringLiteral(
    "ERROR_0017: Quantidade de peça informada ultrapassou a quantidade restante possível em "
    "relação a matéria prima que entrou na produção!");
inline const QString ERROR_0018 = QStringLiteral("ERROR_0018: Coleta de amostra não realizada!");
inline const QString ERROR_0019 = QStringLiteral(
    "ERROR_0019: Layout de etiqueta com diferença no tamanho de caracteres permitidos.");
inline const QString ERROR_0020 = QStringLiteral("ERROR_0020: Caixa selecionada para amostra.");
inline const QString ERROR_0021 = QStringLiteral(
    "ERROR_0021: Esta O.P já atingiu a quantidade de peso programada para este produto!");
inline const QString ERROR_0022 = QStringLiteral("ERROR_0022: Falta pesar o restante da O.P");
inline const QString ERROR_0023 =
    QStringLiteral("ERROR_0023: Não leitura de pré-etiqueta na Aplipack");
inline const QString ERROR_9992 =
    QStringLiteral("ERROR_9992: Erro na impressão da etiqueta testeira");
inline const QString ERROR_9993 = QStringLiteral(
    "ERROR_9993: Erro ao montar estrutura de leitura: Quantidade de tag's divergente");
inline const QString ERROR_9994 =
    QStringLiteral("ERROR_9994: Erro ao buscar nomes da tag's na tabela de parâmetros");
inline const QString ERROR_9995 =
    QStringLiteral("ERROR_9995: Tag referente ao servidor divergente ou não parametrizada");
inline const QString ERROR_9996 = QStringLiteral(
    "ERROR_9996: Tag referente ao identificador de leitura divergente ou não parametrizada");
inline const QString ERROR_9997 = QStringLiteral(
    "ERROR_9997: Tag referente aos dados da balança divergente ou não parametrizada");
inline const QString ERROR_9998 = QStringLiteral(
    "ERROR_9998: Tag referente a confirmação de leitura divergente ou não parametrizada");
inline const QString ERROR_9999 = QStringLiteral("ERROR_9999: Erro geral");

inline const QString GeradoLoteEntrada = QStringLiteral("Gerado Lote Entrada");

// The error messages in code order: 0001 to 0023, then 9992 to 9999.
inline const std::array<QString, 31> Todas = {
    ERROR_0001, ERROR_0002, ERROR_0003, ERROR_0004, ERROR_0005, ERROR_0006, ERROR_0007, ERROR_0008,
    ERROR_0009, ERROR_0010, ERROR_0011, ERROR_0012, ERROR_0013, ERROR_0014, ERROR_0015, ERROR_0016,
    ERROR_0017, ERROR_0018, ERROR_0019, ERROR_0020, ERROR_0021, ERROR_0022, ERROR_0023, ERROR_9992,
    ERROR_9993, ERROR_9994, ERROR_9995, ERROR_9996, ERROR_9997, ERROR_9998, ERROR_9999};

// A box the station did not take (its channel's queue was full, or the station stopped before
// taking it): the log row it leaves and the reply a conveyor gets after "400: ".
inline const QString RecusaFilaCheia =
    ERROR_9999 + QStringLiteral(": fila de caixas cheia, caixa não processada");
inline const QString RecusaEstacaoParada =
    ERROR_9999 + QStringLiteral(": estação parada, caixa não processada");

// The most of a received text a log row keeps: its string_plc column holds 200 characters (and
// an error message that quotes the text stays well within mensagem_erro's 1000).
inline constexpr qsizetype TamanhoTextoRecebido = 200;
QString textoRecebido(const QString& recebido);
// ERROR_0019 followed by ": " and the received text, bounded: a box data string, reader text or
// conveyor message that cannot be taken apart.
QString ERROR_0019ComTexto(const QString& recebido);

// "ERROR_0005" of "ERROR_0005: Código com ...".
QString codigoDaMensagem(const QString& mensagem);

// The numeric code of a log message: characters 7 to 10 of the trimmed text when it contains
// "ERROR", 0 when it does not or when they are not a number.
int numeroDoErro(const QString& mensagem);

}  // namespace orvex::mensagens

#pragma once
// Every text the station stores in its production log: the error messages (a code and its
// description) and the success text. A box carries at most one of them, the first failure found.

#include <QString>

#include <array>

namespace orvex {

// The code of a box's error: the number its message starts with ("ERROR_0005: ..." is 5).
enum class CodigoErro : int {
    Nenhum = 0,
    E0001 = 1,
    E0002 = 2,
    E0003 = 3,
    E0004 = 4,
    E0005 = 5,
    E0006 = 6,
    E0007 = 7,
    E0008 = 8,
    E0009 = 9,
    E0010 = 10,
    E0011 = 11,
    E0012 = 12,
    E0013 = 13,
    E0014 = 14,
    E0015 = 15,
    E0016 = 16,
    E0017 = 17,
    E0018 = 18,
    E0019 = 19,
    E0020 = 20,
    E0021 = 21,
    E0022 = 22,
    E0023 = 23,
    E9992 = 9992,
    E9993 = 9993,
    E9994 = 9994,
    E9995 = 9995,
    E9996 = 9996,
    E9997 = 9997,
    E9998 = 9998,
    E9999 = 9999,
};

// One message of the catalogue: its code and its text, which is what the log row stores and the
// conveyor is told.
struct TMensagemErro {
    CodigoErro codigo;
    QString texto;
    operator const QString&() const { return texto; }
};

// A box's error: its code, told apart by value, and its text (a catalogue message, possibly with
// detail appended), which is what the log and the conveyor get. Empty when the box has none.
class TErroCaixa {
public:
    TErroCaixa() = default;
    TErroCaixa(const TMensagemErro& mensagem) : codigo_(mensagem.codigo), texto_(mensagem.texto) {}
    // The message with its detail appended (": " and what was received, for example).
    TErroCaixa(const TMensagemErro& mensagem, const QString& detalhe)
        : codigo_(mensagem.codigo), texto_(mensagem.texto + detalhe) {}
    // A message built for its box, whose text is not the catalogue's.
    TErroCaixa(CodigoErro codigo, QString texto) : codigo_(codigo), texto_(std::move(texto)) {}
    // A text that came from outside the station's own checks (a stored row, a peer): its code is
    // the catalogue message it starts with, E9999 when it starts with none.
    static TErroCaixa doTexto(const QString& texto);

    CodigoErro codigo() const { return codigo_; }
    const QString& texto() const { return texto_; }
    bool isEmpty() const { return codigo_ == CodigoErro::Nenhum; }
    void clear() { *this = TErroCaixa(); }
    operator const QString&() const { return texto_; }

    friend bool operator==(const TErroCaixa& erro, const QString& texto) {
        return erro.texto_ == texto;
    }

private:
    CodigoErro codigo_ = CodigoErro::Nenhum;
    QString texto_;
};

}  // namespace orvex

namespace orvex::mensagens {

inline const TMensagemErro ERROR_0001{
    CodigoErro::E0001, QStringLiteral("ERROR_0001: Não leitura de pré-etiqueta na balança")};
inline const TMensagemErro ERROR_0002{CodigoErro::E0002,
                                      QStringLiteral("ERROR_0002: Não leitura de peso na balança")};
inline const TMensagemErro ERROR_0003{
    CodigoErro::E0003,
    QStringLiteral("ERROR_0003: Peso fora do range ou diferente com o primário")};
inline const TMensagemErro ERROR_0004{
    CodigoErro::E0004,
    QStringLiteral("ERROR_0004: Código não gerado no encaixotamento (Caixa não existe)")};
inline const TMensagemErro ERROR_0005{
    CodigoErro::E0005,
    QStringLiteral("ERROR_0005: Código com etiqueta de caixa gerada (Caixa já utilizada)")};
inline const TMensagemErro ERROR_0006{CodigoErro::E0006,
                                      QStringLiteral("ERROR_0006: Código sem ordem de produção")};
inline const TMensagemErro ERROR_0007{
    CodigoErro::E0007, QStringLiteral("ERROR_0007: Peso médio não coincide com pesagem")};
inline const TMensagemErro ERROR_0008{CodigoErro::E0008,
                                      QStringLiteral("ERROR_0008: Peso abaixo do permitido")};
inline const TMensagemErro ERROR_0009{CodigoErro::E0009,
                                      QStringLiteral("ERROR_0009: Peso acima do permitido")};
inline const TMensagemErro ERROR_0010{
    CodigoErro::E0010, QStringLiteral("ERROR_0010: Não leitura de quantidade de peças")};
inline const TMensagemErro ERROR_0011{
    CodigoErro::E0011, QStringLiteral("ERROR_0011: Quantidade de peças abaixo do permitido")};
inline const TMensagemErro ERROR_0012{
    CodigoErro::E0012, QStringLiteral("ERROR_0012: Quantidade de peças acima do permitido")};
inline const TMensagemErro ERROR_0013{
    CodigoErro::E0013, QStringLiteral("ERROR_0013: Quantidade de OP acima do permitido")};
inline const TMensagemErro ERROR_0014{
    CodigoErro::E0014,
    QStringLiteral(
        "ERROR_0014: Linha de produção não está ativa ou não pertence a linha automática")};
inline const TMensagemErro ERROR_0015{
    CodigoErro::E0015,
    QStringLiteral(
        "ERROR_0015: Utilização de peso padrão fora do limite mínimo e máximo permitidos")};
inline const TMensagemErro ERROR_0016{CodigoErro::E0016,
                                      QStringLiteral("ERROR_0016: Item já concluído!")};
inline const TMensagemErro ERROR_0017{
    CodigoErro::E0017,
    QStringLiteral(
        "ERROR_0017: Quantidade de peça informada ultrapassou a quantidade restante possível em "
        "relação a matéria prima que entrou na produção!")};
inline const TMensagemErro ERROR_0018{
    CodigoErro::E0018, QStringLiteral("ERROR_0018: Coleta de amostra não realizada!")};
inline const TMensagemErro ERROR_0019{
    CodigoErro::E0019,
    QStringLiteral(
        "ERROR_0019: Layout de etiqueta com diferença no tamanho de caracteres permitidos.")};
inline const TMensagemErro ERROR_0020{
    CodigoErro::E0020, QStringLiteral("ERROR_0020: Caixa selecionada para amostra.")};
inline const TMensagemErro ERROR_0021{
    CodigoErro::E0021,
    QStringLiteral(
        "ERROR_0021: Esta O.P já atingiu a quantidade de peso programada para este produto!")};
inline const TMensagemErro ERROR_0022{CodigoErro::E0022,
                                      QStringLiteral("ERROR_0022: Falta pesar o restante da O.P")};
inline const TMensagemErro ERROR_0023{
    CodigoErro::E0023, QStringLiteral("ERROR_0023: Não leitura de pré-etiqueta na Aplipack")};
inline const TMensagemErro ERROR_9992{
    CodigoErro::E9992, QStringLiteral("ERROR_9992: Erro na impressão da etiqueta testeira")};
inline const TMensagemErro ERROR_9993{
    CodigoErro::E9993,
    QStringLiteral(
        "ERROR_9993: Erro ao montar estrutura de leitura: Quantidade de tag's divergente")};
inline const TMensagemErro ERROR_9994{
    CodigoErro::E9994,
    QStringLiteral("ERROR_9994: Erro ao buscar nomes da tag's na tabela de parâmetros")};
inline const TMensagemErro ERROR_9995{
    CodigoErro::E9995,
    QStringLiteral("ERROR_9995: Tag referente ao servidor divergente ou não parametrizada")};
inline const TMensagemErro ERROR_9996{
    CodigoErro::E9996,
    QStringLiteral(
        "ERROR_9996: Tag referente ao identificador de leitura divergente ou não parametrizada")};
inline const TMensagemErro ERROR_9997{
    CodigoErro::E9997,
    QStringLiteral(
        "ERROR_9997: Tag referente aos dados da balança divergente ou não parametrizada")};
inline const TMensagemErro ERROR_9998{
    CodigoErro::E9998,
    QStringLiteral(
        "ERROR_9998: Tag referente a confirmação de leitura divergente ou não parametrizada")};
inline const TMensagemErro ERROR_9999{CodigoErro::E9999, QStringLiteral("ERROR_9999: Erro geral")};

inline const QString GeradoLoteEntrada = QStringLiteral("Gerado Lote Entrada");

// The error messages in code order: 0001 to 0023, then 9992 to 9999.
inline const std::array<QString, 31> Todas = {
    ERROR_0001, ERROR_0002, ERROR_0003, ERROR_0004, ERROR_0005, ERROR_0006, ERROR_0007, ERROR_0008,
    ERROR_0009, ERROR_0010, ERROR_0011, ERROR_0012, ERROR_0013, ERROR_0014, ERROR_0015, ERROR_0016,
    ERROR_0017, ERROR_0018, ERROR_0019, ERROR_0020, ERROR_0021, ERROR_0022, ERROR_0023, ERROR_9992,
    ERROR_9993, ERROR_9994, ERROR_9995, ERROR_9996, ERROR_9997, ERROR_9998, ERROR_9999};
// The same messages with their codes.
inline const std::array<const TMensagemErro*, 31> Catalogo = {
    &ERROR_0001, &ERROR_0002, &ERROR_0003, &ERROR_0004, &ERROR_0005, &ERROR_0006, &ERROR_0007,
    &ERROR_0008, &ERROR_0009, &ERROR_0010, &ERROR_0011, &ERROR_0012, &ERROR_0013, &ERROR_0014,
    &ERROR_0015, &ERROR_0016, &ERROR_0017, &ERROR_0018, &ERROR_0019, &ERROR_0020, &ERROR_0021,
    &ERROR_0022, &ERROR_0023, &ERROR_9992, &ERROR_9993, &ERROR_9994, &ERROR_9995, &ERROR_9996,
    &ERROR_9997, &ERROR_9998, &ERROR_9999};

// A box the station did not take (its channel's queue was full, the station stopped before
// taking it, the database was unavailable, its conveyor hung up or it waited too long): the log
// row it leaves and the reply a conveyor gets after "400: ".
inline const QString RecusaFilaCheia =
    ERROR_9999 + QStringLiteral(": fila de caixas cheia, caixa não processada");
inline const QString RecusaEstacaoParada =
    ERROR_9999 + QStringLiteral(": estação parada, caixa não processada");
inline const QString RecusaBancoIndisponivel =
    ERROR_9999 + QStringLiteral(": banco de dados indisponível");
inline const QString RecusaConexaoEncerrada =
    ERROR_9999 + QStringLiteral(": conexão da esteira encerrada, caixa não processada");
inline const QString RecusaCaixaAtrasada =
    ERROR_9999 + QStringLiteral(": caixa aguardou mais de 10 s, caixa não processada");

// The most of a received text a log row keeps: its string_plc column holds 200 characters (and
// an error message that quotes the text stays well within mensagem_erro's 1000).
inline constexpr qsizetype TamanhoTextoRecebido = 200;
QString textoRecebido(const QString& recebido);
// ERROR_0019 followed by ": " and the received text, bounded: a box data string, reader text or
// conveyor message that cannot be taken apart.
TErroCaixa ERROR_0019ComTexto(const QString& recebido);

// "ERROR_0005" of "ERROR_0005: Código com ...".
QString codigoDaMensagem(const QString& mensagem);

// The numeric code of a log message: characters 7 to 10 of the trimmed text when it contains
// "ERROR", 0 when it does not or when they are not a number.
int numeroDoErro(const QString& mensagem);

}  // namespace orvex::mensagens

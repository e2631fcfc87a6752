// The station's OPC library against the PLC simulator (a real OPC UA server) and against a small
// fake server on loopback that sends what a sound server never sends.

#include "tests/channels/opcua/SimuladorPLC.h"
#include "tests/support/EstacaoProcesso.h"

#include "channels/opcua/OrvexOPC.h"

#include <QDate>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

using namespace orvex;
using namespace orvex::test;

namespace {

// Each test gets its own simulator process and its own connection to it. Members are destroyed in
// reverse order, so plc disconnects while the server still runs and only then is the simulator
// stopped; keep sim declared before plc.
class ClienteOPC : public ::testing::Test {
protected:
    void SetUp() override {
        const QString erro = sim.inicia(0, opcoes());
        ASSERT_TRUE(erro.isEmpty()) << erro.toStdString();
        ASSERT_TRUE(plc.conecta(sim.url()));
    }
    // Extra command line options for the simulator. SetUp calls this after construction is
    // complete, so a derived fixture's override takes effect.
    virtual QStringList opcoes() const { return {}; }
    QString nome(int numero) {
        // The buffer is one byte longer than the size passed on and starts zeroed, so the text is
        // terminated in any case, and an index without a name reads as empty.
        char buffer[101] = {};
        lib.GetOPCItemName(plc.conexao, numero, buffer, 100);
        return QString::fromUtf8(buffer);
    }

    const TBibliotecaOPC& lib = bibliotecaOPC();
    SimuladorPLC sim;
    LadoPLC plc;
};

struct Tipo {
    const char* item;
    const char* inicial;
};

TEST_F(ClienteOPC, BrowsesAddsReadsAndWritesEachDataType) {
    // The handshake items, 32 data items, one item per data type and the simulator's control of
    // a data item's status.
    ASSERT_EQ(lib.NumberOfOPCItems(plc.conexao), 49);
    QStringList nomes;
    for (int i = 0; i < 49; ++i) nomes << nome(i);
    for (const char* esperado :
         {"Esteira.Pronto", "Esteira.Identificador", "HeartBit_Linha01", "HeartBit_Linha02",
          "Esteira.Dados[0]", "Esteira.Dados[31]", "Teste.Double"})
        EXPECT_TRUE(nomes.contains(QString::fromUtf8(esperado))) << esperado;

    // Several start values fit only the right type: 60000 is over Int16's 32767, 4000000000 is
    // over Int32's 2147483647, and 200 is over SByte's 127. A value decoded with the wrong sign
    // would print as another text.
    const Tipo tipos[] = {{"Boolean", "0"},         {"SByte", "-5"},     {"Byte", "200"},
                          {"Int16", "-300"},        {"UInt16", "60000"}, {"Int32", "-70000"},
                          {"UInt32", "4000000000"}, {"Int64", "5"},      {"UInt64", "7"},
                          {"Float", "1.5"},         {"Double", "2.25"},  {"String", "texto"}};
    for (const Tipo& t : tipos) {
        const QString item = QStringLiteral("Teste.") + QString::fromUtf8(t.item);
        SCOPED_TRACE(item.toStdString());
        ASSERT_GT(plc.item(item), 0);
        int32_t r = 0;
        EXPECT_EQ(plc.le(item, &r), QString::fromUtf8(t.inicial));
        EXPECT_EQ(r, ORVEX_OPC_OK);
        // The station writes "1" and "0"; each arrives in the node's own type.
        for (const char* valor : {"1", "0"}) {
            // The text read back must equal the text written, so a Double prints "1" and not
            // "1.0". Ending on "0" leaves each of these nodes at 0, which the checks after the
            // loop rely on.
            EXPECT_EQ(plc.escreve(item, QString::fromUtf8(valor)), ORVEX_OPC_OK);
            EXPECT_EQ(plc.le(item), QString::fromUtf8(valor));
        }
    }
    // Texts that do not fit the node's type are refused without touching the node.
    for (const auto& [item, valor] : {std::pair{"Teste.Int16", "x"},
                                      {"Teste.Byte", "256"},
                                      {"Teste.SByte", "-129"},
                                      {"Teste.Boolean", "2"},
                                      {"Teste.Double", "1,5x"}})
        EXPECT_EQ(plc.escreve(QString::fromUtf8(item), QString::fromUtf8(valor)),
                  ORVEX_OPC_ERRO_VALOR)
            << item << " " << valor;
    // Still the "0" left by the loop above, so the refused "x" changed nothing.
    EXPECT_EQ(plc.le(QStringLiteral("Teste.Int16")), QStringLiteral("0"));

    // Node id texts name nodes of any namespace; a plain name is a string id of namespace 1.
    EXPECT_EQ(plc.le(QStringLiteral("ns=1;s=Teste.String")), QStringLiteral("0"));
    EXPECT_GT(plc.item(QStringLiteral("i=2258")), 0);  // the server's clock
    // The third name has an identifier that exists in namespace 1, so it fails only if the
    // namespace part is really compared.
    for (const char* ruim : {"Nao.Existe", "ns=1;i=999999", "ns=7;s=Teste.String", "i=99999999"})
        EXPECT_LT(plc.item(QString::fromUtf8(ruim)), 0) << ruim;

    // The time stamp of a read, as the station's clock counts days.
    char valor[64];
    int64_t tempo = 0;
    int32_t qualidade = 0;
    ASSERT_EQ(lib.ReadOPCItem(plc.conexao, plc.grupo, plc.item(QStringLiteral("Teste.Int16")),
                              valor, sizeof valor, &tempo, &qualidade),
              ORVEX_OPC_OK);
    EXPECT_EQ(qualidade, 192);
    double dias = 0;
    ASSERT_EQ(lib.ConvertFileTimeToVBDate(&tempo, &dias), ORVEX_OPC_OK);
    // Days are counted from 1899-12-30, so 1900-01-01 is day 2. The value read also carries the
    // time of day as a fraction and may be in another time zone than currentDate(); the tolerance
    // of two days absorbs both.
    EXPECT_NEAR(dias, QDate(1899, 12, 30).daysTo(QDate::currentDate()), 2.0);
}

class ClienteOPCMuitosItens : public ClienteOPC {
    QStringList opcoes() const override {
        return {QStringLiteral("--extra"), QStringLiteral("80")};
    }
};

TEST_F(ClienteOPCMuitosItens, OnlyTheFirstHundredNamesAreFetched) {
    EXPECT_EQ(lib.NumberOfOPCItems(plc.conexao), ORVEX_OPC_MAXIMO_NOMES);
    // Indexes start at 0, so 99 is the last name fetched and 100 the first one past the limit.
    EXPECT_FALSE(nome(99).isEmpty());
    EXPECT_TRUE(nome(100).isEmpty());
    // A buffer smaller than the name gets what fits, terminated.
    char curto[5] = {'x', 'x', 'x', 'x', 'x'};
    // The buffer is prefilled without a terminator, so the check proves that the library writes
    // one: five bytes hold the four characters "Este" and the closing zero.
    lib.GetOPCItemName(plc.conexao, 0, curto, sizeof curto);
    EXPECT_EQ(QByteArray(curto), QByteArray("Este"));
}

TEST_F(ClienteOPC, ServerGoneMidSessionFailsEveryLaterCall) {
    const QString item = QStringLiteral("Teste.Int32");
    // This read proves that the session works and also stores the item's handle in plc, so the
    // calls after the stop go straight to reading and writing instead of failing while adding the
    // item.
    ASSERT_EQ(plc.le(item), QStringLiteral("-70000"));
    sim.para();
    QElapsedTimer relogio;
    relogio.start();
    int32_t r = 0;
    EXPECT_EQ(plc.le(item, &r), QString());
    EXPECT_EQ(r, ORVEX_OPC_ERRO_COMUNICACAO);
    EXPECT_EQ(plc.escreve(item, QStringLiteral("1")), ORVEX_OPC_ERRO_COMUNICACAO);
    // The read and the write may each use up one full time limit; the 5000 ms are slack for a busy
    // machine.
    EXPECT_LT(relogio.elapsed(), 2 * ORVEX_OPC_LIMITE_MS + 5000);
    EXPECT_EQ(lib.DisconnectOPC(plc.conexao), ORVEX_OPC_OK);
    // The handle has been given back, so LadoPLC's destructor must not disconnect it a second
    // time.
    plc.conexao = -1;
}

TEST(ClienteOPCEndereco, OnlyAnOpcTcpEndpointThatAnswersConnects) {
    const TBibliotecaOPC& lib = bibliotecaOPC();
    // Well formed, but on a port picked as free, so the attempt gets past the parsing of the
    // address and fails on connecting. The array has to outlive the loop, which uses its raw
    // pointer.
    const QByteArray fechada = QStringLiteral("opc.tcp://127.0.0.1:%1").arg(portaLivre()).toUtf8();
    for (const char* servidor :
         {"", "Asuan.OPCServer.1", "http://127.0.0.1:4840", "opc.tcp://",
          "opc.tcp://127.0.0.1:99999", "opc.tcp://[::1", fechada.constData()})
        EXPECT_EQ(lib.ConnectOPC("", servidor, -1), -1) << servidor;
    // Only this computer's server is reached.
    EXPECT_EQ(lib.ConnectOPC("OUTRA", fechada.constData(), -1), -1);
    // Calls on handles that do not exist.
    char valor[8];
    EXPECT_EQ(lib.ReadOPCItem(12345, 1, 1, valor, sizeof valor, nullptr, nullptr),
              ORVEX_OPC_ERRO_HANDLE);
    EXPECT_EQ(lib.NumberOfOPCItems(12345), -1);
    EXPECT_EQ(lib.DisconnectOPC(12345), ORVEX_OPC_ERRO_HANDLE);
}

// ---- a fake server that answers the client's first messages with a script

QByteArray le32(quint32 v) {
    // OPC UA's binary encoding puts the lowest byte first: 65536 becomes 00 00 01 00.
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = static_cast<char>(v >> (8 * i));
    return b;
}

// The header is four characters of type and a 32-bit size that counts the header too: ack()'s 20
// byte body gives 28. A nonzero `tamanho` replaces the true size, which lets a script announce
// more or less than it sends.
QByteArray mensagem(const char* tipo, const QByteArray& corpo, quint32 tamanho = 0) {
    return QByteArray(tipo, 4) + le32(tamanho ? tamanho : 8 + corpo.size()) + corpo;
}

QByteArray ack(quint32 buffer = 65536) {
    // In order: protocol version, receive buffer, send buffer, largest message and largest number
    // of chunks, where 0 means no limit.
    return mensagem("ACKF", le32(0) + le32(buffer) + le32(buffer) + le32(0) + le32(0));
}

// The start of a secure channel answer: channel id, policy, certificate, thumbprint.
QByteArray inicioOpn(quint32 tamanhoPolitica) {
    // No policy bytes follow the announced length, so any length above zero points past the end of
    // the message.
    return le32(1) + le32(tamanhoPolitica);
}

// Serves a single connection on its own thread. The constructor is already listening when it
// returns, so a client may connect to url() at once; the destructor waits for the thread to end.
class ServidorFalso {
public:
    explicit ServidorFalso(QList<QByteArray> respostas) : respostas_(std::move(respostas)) {
        escuta_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(escuta_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        // The port was left at 0 for the system to choose; this reads back the one it gave.
        socklen_t n = sizeof a;
        ::getsockname(escuta_, reinterpret_cast<sockaddr*>(&a), &n);
        porta_ = ntohs(a.sin_port);
        ::listen(escuta_, 1);
        // Started last, because the thread uses the listening socket and the replies set up before
        // it.
        fio_ = std::thread([this] { atende(); });
    }
    ~ServidorFalso() {
        // The join comes before the close, so the thread never polls a closed descriptor.
        fio_.join();
        ::close(escuta_);
    }
    QByteArray url() const { return QStringLiteral("opc.tcp://127.0.0.1:%1").arg(porta_).toUtf8(); }

private:
    // Each message of the client gets the next reply; then the connection stays open, silent,
    // until the client leaves (bounded).
    void atende() {
        pollfd p{escuta_, POLLIN, 0};
        // Without a client the thread gives up after 20 seconds, so the join in the destructor
        // cannot wait forever.
        if (::poll(&p, 1, 20000) != 1) return;
        const int c = ::accept(escuta_, nullptr, nullptr);
        for (const QByteArray& resposta : respostas_) {
            char buffer[65536];
            pollfd q{c, POLLIN, 0};
            if (::poll(&q, 1, 20000) != 1 || ::recv(c, buffer, sizeof buffer, 0) <= 0) break;
            ::send(c, resposta.constData(), static_cast<size_t>(resposta.size()), MSG_NOSIGNAL);
        }
        char buffer[4096];
        pollfd q{c, POLLIN, 0};
        // Reads and drops what still arrives. While the connection stays open the client sees no
        // end of stream, so in the silent scripts only its own time limit can end the wait.
        while (::poll(&q, 1, 20000) == 1 && ::recv(c, buffer, sizeof buffer, 0) > 0) {
        }
        ::close(c);
    }
    QList<QByteArray> respostas_;
    int escuta_ = -1;
    quint16 porta_ = 0;
    std::thread fio_;
};

struct Roteiro {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores.
    const char* nome;
    QList<QByteArray> respostas;
};

class ServidorMalFormado : public ::testing::TestWithParam<Roteiro> {};

TEST_P(ServidorMalFormado, RefusedWithinTheTimeOut) {
    ServidorFalso servidor(GetParam().respostas);
    QElapsedTimer relogio;
    relogio.start();
    EXPECT_EQ(bibliotecaOPC().ConnectOPC("", servidor.url().constData(), -1), -1);
    // One time limit has to cover the whole attempt to connect, however many messages were
    // exchanged before the server fell silent.
    EXPECT_LT(relogio.elapsed(), ORVEX_OPC_LIMITE_MS + 5000);
}

// Each script goes wrong at one step, and those that begin with a plain ack() reach the secure
// channel answer. 0x01000000 announces 16 MiB while only the 8 byte header is sent. 0x7FFFFFFF is
// the largest signed 32-bit value, so adding it to a read position in 32 bits would overflow. An
// empty list accepts the client and never answers.
INSTANTIATE_TEST_SUITE_P(
    ClienteOPC, ServidorMalFormado,
    ::testing::Values(
        Roteiro{"ErrorInsteadOfAcknowledge",
                {mensagem("ERRF", le32(0x80010000u) + le32(4) + "nada")}},
        Roteiro{"AcknowledgeOverTheLimit", {mensagem("ACKF", {}, 0x01000000u)}},
        Roteiro{"AcknowledgeTruncated", {mensagem("ACKF", le32(0) + le32(65536))}},
        Roteiro{"ServerBufferTooSmall", {ack(100)}},
        Roteiro{"ChunkOverTheLimit", {ack(), mensagem("OPNF", {}, 0x01000000u)}},
        Roteiro{"ChunkShorterThanItsHeader", {ack(), mensagem("OPNF", {}, 9)}},
        Roteiro{"StringLongerThanTheMessage", {ack(), mensagem("OPNF", inicioOpn(1000))}},
        Roteiro{"StringOverTheLimit", {ack(), mensagem("OPNF", inicioOpn(0x7FFFFFFFu))}},
        Roteiro{"UnknownMessageType", {ack(), mensagem("XYZF", QByteArray(16, 'x'))}},
        Roteiro{"SilentAfterAcknowledge", {ack()}}, Roteiro{"Silent", {}}),
    [](const auto& info) { return std::string(info.param.nome); });

}  // namespace

// Who may register a box on a plant server: the station's user is the login the server
// authenticated, and a line computer's login gets exactly a station's rights from grant-station.

#include "database/Connection.h"
#include "database/DatabaseError.h"
#include "database/postgres/PostgresBackend.h"
#include "tests/host/plant/PlantaSobCarga.h"
#include "tests/support/EstacaoProcesso.h"
#include "tests/support/TestDatabase.h"

#include <QProcess>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace orvex;

namespace {

test::HostResult host(const QStringList& args) {
    return test::runHost(args);
}

// The URI with another login.
QString comLogin(const QString& uri, const QString& login) {
    QUrl url(uri);
    QUrlQuery q(url);
    // addQueryItem appends and does not replace, so the old user has to come out first; otherwise
    // the URI would name two logins.
    q.removeQueryItem(QStringLiteral("user"));
    q.addQueryItem(QStringLiteral("user"), login);
    url.setQuery(q);
    return url.toString();
}

// A login of the test server, dropped with everything granted to it at the end.
class LoginDeTeste {
public:
    // Roles belong to the whole server, not to one database, so the process id keeps runs at the
    // same time apart: prefix "linha3" in process 4711 gives linha3_4711. The name goes into the
    // SQL unquoted, so a prefix must be a plain lower-case identifier.
    explicit LoginDeTeste(const QString& prefixo)
        : nome_(QStringLiteral("%1_%2").arg(prefixo).arg(getpid())),
          admin_(Connection::open(test::TestDatabase::serverUri(QStringLiteral("postgres")))) {
        // The first DROP clears a login left behind by an earlier run that had the same process
        // id; without it CREATE ROLE would fail.
        admin_->postgres()->runNativeScript(
            QStringLiteral("DROP ROLE IF EXISTS %1; CREATE ROLE %1 LOGIN").arg(nome_));
    }
    // PostgreSQL refuses to drop a role that still holds privileges, and an exception leaving a
    // destructor would end the whole test program, so a failure here is swallowed.
    ~LoginDeTeste() {
        try {
            admin_->postgres()->runNativeScript(
                QStringLiteral("DROP ROLE IF EXISTS %1").arg(nome_));
        } catch (...) {
            // The server stops at the end of the run and takes the login with it.
        }
    }
    const QString& nome() const { return nome_; }

private:
    QString nome_;
    std::unique_ptr<Connection> admin_;
};

class LoginNoServidor : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip leaves SetUp at once but TearDown still runs, so it must cope with both pointers
        // being null.
        if (!test::TestDatabase::hasServer()) GTEST_SKIP() << "no test server in this run";
        vazio = std::make_unique<test::TestDatabase>(test::TestDatabase::Content::Empty,
                                                     QStringLiteral("OPERADOR"),
                                                     test::TestDatabase::Engine::Server);
        ASSERT_EQ(test::criaBancoDemo(vazio->fileName()), QString());
        porta = test::portaLivre();
        auto c = Connection::open(vazio->fileName());
        test::ligaLinhaNaPorta(*c, 3, porta);
    }

    void TearDown() override {
        estacao.reset();
        // The database goes before the logins its grants name.
        vazio.reset();
    }

    // The headless station on line 3 as the login.
    bool iniciaComo(const QString& login) {
        estacao = std::make_unique<test::EstacaoProcesso>(comLogin(vazio->fileName(), login));
        return estacao->inicia(3, {}, 30000);
    }

    std::unique_ptr<test::TestDatabase> vazio;
    std::unique_ptr<test::EstacaoProcesso> estacao;
    quint16 porta = 0;
};

TEST_F(LoginNoServidor, ALoginGrantedItsLineRegistersItsBoxesAsItselfAndCannotChangeTheSchema) {
    LoginDeTeste linha(QStringLiteral("linha3"));
    const QStringList grant = {"grant-station", vazio->fileName(), linha.nome(), "--line", "3"};
    ASSERT_EQ(host(grant).exitCode, 0);
    ASSERT_EQ(host(grant).exitCode, 0);  // again: nothing changes

    ASSERT_TRUE(iniciaComo(linha.nome())) << estacao->saida().toStdString();
    test::Esteira esteira;
    ASSERT_TRUE(esteira.conecta(porta));
    // The box reads as product 000001001, pre-label 1000000031 and a weight of 20150 g.
    ASSERT_TRUE(esteira.envia("0000010011000000031R1 05%20150g"));
    EXPECT_EQ(esteira.resposta(QDeadlineTimer(30000)), "200: Transação OK");
    // The same product at 40000 g, under pre-label 1000000034, must be refused for the box itself
    // and not for a missing right, hence the check on the exact error code.
    ASSERT_TRUE(esteira.envia("0000010011000000034R1 05%40000g"));
    EXPECT_TRUE(esteira.resposta(QDeadlineTimer(30000)).startsWith("400: ERROR_0009"));
    EXPECT_TRUE(estacao->para()) << estacao->saida().toStdString();

    auto c = Connection::open(vazio->fileName());
    // The station records its login in upper case: linha3_4711 is stored as LINHA3_4711.
    const QString usuario = linha.nome().toUpper();
    EXPECT_EQ(c->execute("select distinct usuario_criacao from orvex_pcp.producao_automatica")
                  .rows.at(0)
                  .at(0)
                  .toString(),
              usuario);
    EXPECT_EQ(c->execute("select usuario_criacao from orvex_pcp.lote_entrada")
                  .rows.at(0)
                  .at(0)
                  .toString(),
              usuario);

    // The same login now goes straight to the server without the station, so only the server's own
    // rights can stop it. The statements cover changing the schema, erasing the log and altering
    // the line's setup; each runs in its own call, so one result does not hide the next.
    auto comoLinha = Connection::open(comLogin(vazio->fileName(), linha.nome()));
    for (const char* sql :
         {"DROP TABLE orvex_pcp.lote_entrada", "TRUNCATE orvex_pcp.producao_automatica",
          "ALTER TABLE orvex_pcp.lote_entrada ADD COLUMN x integer",
          "CREATE TABLE orvex_pcp.outra (x integer)", "DELETE FROM orvex_pcp.producao_automatica",
          "UPDATE orvex_pcp.linha_producao SET ativa = 1"})
        EXPECT_THROW(comoLinha->postgres()->runNativeScript(QString::fromLatin1(sql)),
                     DatabaseError)
            << sql;
}

// A login with no line cannot register the line's boxes: a name on the command line does not
// stand in for the login, and without the line the station cannot take it.
TEST_F(LoginNoServidor, ALoginWithoutTheLineCannotRegisterItsBoxesByAnyOption) {
    LoginDeTeste intruso(QStringLiteral("intruso"));
    // Without --line the command still succeeds, but the login is given no line.
    ASSERT_EQ(host({"grant-station", vazio->fileName(), intruso.nome()}).exitCode, 0);
    const QString uri = comLogin(vazio->fileName(), intruso.nome());

    const test::HostResult comNome =
        host({"run", uri, "--headless", "--user", "OPERADOR", "--line", "3", "--start"});
    EXPECT_EQ(comNome.exitCode, 2);
    EXPECT_TRUE(comNome.err.endsWith(
        QStringLiteral("orvex-host: --user OPERADOR: on a plant server the station runs as "
                       "its login, %1\n")
            .arg(intruso.nome().toUpper())))
        << comNome.err.toStdString();

    // The line exists in the database, yet for this login it must look absent: the station reports
    // it as not found. Searching from position 0 also finds the message if it was printed before
    // the wait began.
    estacao = std::make_unique<test::EstacaoProcesso>(uri);
    estacao->lanca(3);
    EXPECT_TRUE(estacao->aguardaSaida("Linha de produção não encontrada: 3", 0))
        << estacao->saida().toStdString();
    test::Esteira esteira;
    // The port may never open for a station that has no line, so failing to connect is accepted;
    // if it does connect, the box must get no answer within 3 s.
    if (esteira.conecta(porta)) {
        esteira.envia("0000010011000000031R1 05%20150g");
        EXPECT_EQ(esteira.resposta(QDeadlineTimer(3000)), QString());
    }
    // Counted through the database's own login, since a zero seen by the restricted login could
    // just mean that rows are hidden from it.
    auto c = Connection::open(vazio->fileName());
    EXPECT_EQ(c->execute("select count(*) from orvex_pcp.lote_entrada").rows.at(0).at(0).toInt(),
              0);
}

TEST_F(LoginNoServidor, GrantStationRefusesWhatItCannotGrant) {
    EXPECT_EQ(host({"grant-station", vazio->fileName(), "x; DROP TABLE y"}).exitCode, 2);
    EXPECT_EQ(host({"grant-station", vazio->fileName(), "ninguem_existe"}).exitCode, 2);
    LoginDeTeste linha(QStringLiteral("linha9"));
    EXPECT_EQ(host({"grant-station", vazio->fileName(), linha.nome(), "--line", "99"}).exitCode, 2);
}

}  // namespace

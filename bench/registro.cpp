// The cost of a box, from its data string to its committed rows, and what it is compared with:
//  - per-box median on a database of one day and on one of a plant's year (past days' orders,
//    items, lots, pre-labels, lot entries and two log rows per box), each over a 2,500-box day
//    of one order, with the first 50 and the last 50 boxes of that day;
//  - the engine's limit: a program on the engine's own C API (SQLite, or libpq on the server) doing
//    the same shape of work per box (one transaction that takes the write lock, 12 point reads,
//    3 sequence bumps, 2 inserts and 3 updates on tables of a million rows; SQLite in WAL with
//    synchronous=FULL), measured in the same run;
//  - statements and round trips to the engine per box, resident memory after 10,000 and 100,000
//    boxes;
//  - the label path of a box on its own: the layout's header, its parameter list from the label
//    record, the layout query and the ZPL text written to a file port (the demo plant's box
//    layout);
//  - the reply time of the real headless station ("Torfresma" line of the demo plant, labels to a
//    file port) with two million log rows of earlier days and with none.
//  - on the server, boxes per second of one station and of eight at once on eight products, each
//    with its own connection through a proxy that delays each direction by 0.5 ms, and eight
//    stations on one product checked for lots within their limits and numbers used once.
//  - the plant view's answers (/api/lines and /metrics) on the year database after its day;
// The last line reads "ratios: limit R1 day R2 year R3 history R4".
//
//   bench-registro [--server URI] [--scale F] [--skip-station] [--skip-memory] [--skip-plant]
//                  [--memory-boxes N]
// --server measures the plant server: URI names the server's "postgres" database, where the run
// creates databases of its own and drops them at the end (SQLite files otherwise).
// --scale multiplies every size (boxes, history); 0.05 gives a run of a minute or so.
// --memory-boxes sets the boxes of the memory run (100,000 at scale 1; the resident size is
// reported after a tenth of them and after all).

#include "bench/ProxyAtraso.h"
#include "common/Clock.h"
#include "database/Connection.h"
#include "database/Database.h"
#include "database/Schema.h"
#include "labels/LabelParameters.h"
#include "monitor/PlantAnswers.h"
#include "registration/ProcessamentoCaixa.h"
#include "station/StationState.h"
#include "tests/support/EstacaoProcesso.h"
#include "tests/support/InvariantesPlanta.h"
#include "tests/support/PlantaRegistro.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <vector>

using namespace orvex;

namespace {

using Relogio = std::chrono::steady_clock;

double microsDesde(Relogio::time_point inicio) {
    return std::chrono::duration<double, std::micro>(Relogio::now() - inicio).count();
}

double mediana(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

double residenteMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& linha : status.readAll().split('\n'))
        if (linha.startsWith("VmRSS:"))
            return linha.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    return 0;
}

const QDateTime kInicioDia(QDate(2026, 3, 10), QTime(6, 30));
constexpr int kBoxesPerDay = 2740;

// Earlier production, day by day before 10/03/2026: each day an order of product 1010 (closed)
// with its item, its separation lots of 25 boxes, and per box a used pre-label, a lot entry and two
// log rows (the box's and a refused resend), spread over the working day. The date arithmetic is
// written {DAYS_BEFORE n} (midnight n days before the measured day), {DAYS_BEFORE_TODAY n} and
// {PLUS_SECONDS t; n}, each engine's own form (see paraMotor); the rest is one text for both.
const char* const kHistorico = R"SQL(
INSERT INTO orvex_pcp.tabela_pcp (id_tabela_pcp, codigo_empresa, id_linha_producao, descricao, data_programacao, situacao, prioridade, origem, operacao)
WITH RECURSIVE d(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM d WHERE i < :DIAS)
SELECT 100000 + i, 1, 1, 'OP ' || (100000 + i), {DAYS_BEFORE i}, 'E', 1, 'P', 'P' FROM d;
INSERT INTO orvex_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, situacao, prioridade_producao, id_ordem_venda, quantidade_produzir, tolerancia, tipo_unidade_medida, qtd_minima_pecas, qtd_maxima_pecas, limite_minimo_peso, limite_maximo_peso)
WITH RECURSIVE d(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM d WHERE i < :DIAS)
SELECT 200000 + i, 100000 + i, 110, 'C', 1, 9003, 100000, 0, 'P', 1, 20, 15, 25 FROM d;
INSERT INTO orvex_pcp.lote_separacao (id_lote_separacao, codigo_empresa, data_lote, sequencial_produto, sequencia_lote, peso_limite_lote, peso_produzido, total_amostras, situacao)
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < :ENTRADAS / 25)
SELECT 1000000 + i, 1, {DAYS_BEFORE 1 + i * 25 / :POR_DIA}, 110,
       1 + i - ((i * 25 / :POR_DIA) * :POR_DIA + 24) / 25, 500, 500, 0, 'F' FROM n;
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_linha_producao, sequencial_produto, id_tabela_pcp, amostra, amostra_automatica, ultima_etiqueta_lote, peso_liquido, tara, pecas, id_lote_separacao, sequencia_etiqueta, data_criacao)
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < :ENTRADAS - 1)
SELECT 5000000000 + i, 1, 110, 100001 + i / :POR_DIA, 'N', 0, 0, 20, 1, 4, 1000000 + i / 25, 1 + i % 25,
       {PLUS_SECONDS {DAYS_BEFORE 1 + i / :POR_DIA}; 21600 + (i % :POR_DIA) * 10}
  FROM n;
INSERT INTO orvex_pcp.lote_entrada (id_lote_entrada, numero_caixa, data_producao, sequencial_produto, peso, quantidade, producao, tara_total,
  id_tabela_pcp, id_item_tabela_pcp, id_linha_producao, data_etiqueta, usuario_criacao)
SELECT 10000000 + id_pre_etiqueta - 5000000000, lpad(id_pre_etiqueta - 5000000000, 8, '0'), trunc(data_criacao), 110, 20, 4, 1, 1,
       id_tabela_pcp, id_tabela_pcp + 100000, 1, data_criacao, 'OPERADOR'
  FROM orvex_pcp.pre_etiqueta WHERE id_pre_etiqueta >= 5000000000;
INSERT INTO orvex_pcp.producao_automatica (id_producao_automatica, id_linha_producao, id_pre_etiqueta, id_lote_entrada, id_tabela_pcp, data_producao,
  data_criacao, usuario_criacao, string_plc, mensagem_erro)
SELECT 10000000 + 2 * (id_pre_etiqueta - 5000000000) + k.k, 1, id_pre_etiqueta,
       CASE WHEN k.k = 0 THEN 10000000 + id_pre_etiqueta - 5000000000 END, id_tabela_pcp, trunc(data_criacao),
       {PLUS_SECONDS data_criacao; k.k * 5}, 'OPERADOR', '000001010' || id_pre_etiqueta || 'R1 04%20000g',
       CASE WHEN k.k = 0 THEN 'Gerado Lote Entrada' ELSE 'ERROR_0005: Caixa já utilizada' END
  FROM orvex_pcp.pre_etiqueta, (SELECT 0 k UNION ALL SELECT 1 k) k WHERE id_pre_etiqueta >= 5000000000;
)SQL";

// The measured day: product 1010 (lot separation) on order 501, pre-labels never used before; new
// lots numbered above the plant's and the history's own.
const char* const kPreEtiquetasMedidas = R"SQL(
ALTER SEQUENCE orvex_pcp.sq_lote_separacao RESTART WITH 2000000;
UPDATE orvex_pcp.item_tabela_pcp SET quantidade_produzir = 1e12 WHERE id_item_tabela_pcp = 5010;
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_linha_producao, sequencial_produto, amostra,
  amostra_automatica, ultima_etiqueta_lote)
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :CAIXAS)
SELECT 4100000000 + i, 1, 110, 'N', 0, 0 FROM n;
)SQL";

// ---- the engine ---------------------------------------------------------------------------------

// The server's "postgres" database URI when the run measures the plant server, else empty.
QString gServidor;

bool noServidor() {
    return !gServidor.isEmpty();
}

// The measurement scripts' date arithmetic in the engine's own form, innermost first.
QString paraMotor(QString script) {
    static const QRegularExpression marca(
        QStringLiteral("\\{(DAYS_BEFORE|DAYS_BEFORE_TODAY|PLUS_SECONDS) ([^{}]*)\\}"));
    for (auto m = marca.match(script); m.hasMatch(); m = marca.match(script)) {
        const QString nome = m.captured(1);
        const QStringList a = m.captured(2).split(u';');
        QString forma;
        if (nome == u"DAYS_BEFORE")
            forma = noServidor()
                        ? QStringLiteral("(timestamp '2026-03-10' - (%1) * interval '1 day')")
                        : QStringLiteral("datetime('2026-03-10', '-' || (%1) || ' days')");
        else if (nome == u"DAYS_BEFORE_TODAY")
            forma =
                noServidor()
                    ? QStringLiteral("(current_date - (%1) * interval '1 day')")
                    : QStringLiteral("datetime(date('now', 'localtime'), '-' || (%1) || ' days')");
        else
            forma = noServidor() ? QStringLiteral("((%1) + (%2) * interval '1 second')")
                                 : QStringLiteral("datetime(%1, '+' || (%2) || ' seconds')");
        forma =
            a.size() > 1 ? forma.arg(a[0].trimmed(), a[1].trimmed()) : forma.arg(a[0].trimmed());
        script.replace(m.capturedStart(), m.capturedLength(), forma);
    }
    return script;
}

// A database of the run's own: a file in a temporary folder, or a database on the server
// (dropped when the measurement ends).
class Banco {
public:
    explicit Banco(const QString& nome) {
        if (!noServidor()) {
            alvo_ = pasta_.filePath(nome + QStringLiteral(".db"));
            return;
        }
        admin_ = Connection::open(gServidor);
        nome_ = QStringLiteral("orvex_bench_") + nome;
        admin_->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(nome_));
        admin_->execute(QStringLiteral("CREATE DATABASE %1").arg(nome_));
        QUrl url(gServidor);
        url.setPath(u'/' + nome_);
        alvo_ = url.toString();
    }
    ~Banco() {
        if (admin_)
            admin_->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(nome_));
    }
    Banco(const Banco&) = delete;
    Banco& operator=(const Banco&) = delete;
    // What Connection::open and orvex-host take.
    QString alvo() const { return alvo_; }
    // The run's own folder: the demo's printer port and other output files.
    QString pasta() const { return pasta_.path(); }
    QString arquivo(const QString& nome) const { return pasta_.filePath(nome); }

private:
    QTemporaryDir pasta_;
    std::unique_ptr<Connection> admin_;
    QString nome_;
    QString alvo_;
};

struct Planta {
    Banco banco{QStringLiteral("planta")};
    std::unique_ptr<Connection> conexao;
    std::unique_ptr<TProcessamentoCaixa> processo;
    qlonglong proxima = 4100000001;
    QDateTime agora = kInicioDia;
};

// The measured station's processing of boxes on a connection: line company 1, labels aside.
std::unique_ptr<TProcessamentoCaixa> processoBench(Connection& conexao) {
    TContextoProcessamento c;
    c.conexao = &conexao;
    c.linhaSelecionada.define(QStringLiteral("codigo_empresa"), 1);
    c.parametros.define(QStringLiteral("producao"), 1);
    c.parametros.define(QStringLiteral("sif"), QStringLiteral("1234"));
    c.parametros.define(QStringLiteral("hora_inicio_dia"), QStringLiteral("06:00"));
    c.nomeEstacao = QStringLiteral("BENCH");
    c.vEsteira = QStringLiteral("Serial");
    return std::make_unique<TProcessamentoCaixa>(std::move(c));
}

std::unique_ptr<Planta> criaPlanta(int entradasHistorico, int caixas) {
    auto planta = std::make_unique<Planta>();
    planta->conexao = Connection::open(planta->banco.alvo(), Connection::OpenMode::Create);
    planta->conexao->session().user = QStringLiteral("OPERADOR");
    Planta* p0 = planta.get();
    planta->conexao->session().clock = [p0] { return p0->agora; };
    createSchema(*planta->conexao);
    Params p;
    p[QStringLiteral("USUARIO")] = QStringLiteral("OPERADOR");
    p[QStringLiteral("ENTRADAS")] = entradasHistorico;
    p[QStringLiteral("DIAS")] = entradasHistorico / kBoxesPerDay + 1;
    p[QStringLiteral("POR_DIA")] = kBoxesPerDay;
    p[QStringLiteral("CAIXAS")] = caixas;
    planta->conexao->runScript(QString::fromUtf8(test::kPlantaRegistro), p);
    if (entradasHistorico > 0)
        planta->conexao->runScript(paraMotor(QString::fromUtf8(kHistorico)), p);
    planta->conexao->runScript(QString::fromUtf8(kPreEtiquetasMedidas), p);

    planta->processo = processoBench(*planta->conexao);
    return planta;
}

// One box of 19-21 kg every 10 seconds of the day; its time in microseconds.
double processaCaixa(Planta& planta) {
    const QString dados = QStringLiteral("000001010%1R1 04%%2g")
                              .arg(planta.proxima)
                              .arg(19000 + (planta.proxima * 37) % 2000);
    ++planta.proxima;
    planta.agora = planta.agora.addSecs(10);
    const auto inicio = Relogio::now();
    const TCaixa& caixa = planta.processo->ProcessaCaixa(dados);
    const double t = microsDesde(inicio);
    if (!caixa.vERRO.isEmpty()) {
        std::fprintf(stderr, "box %s: %s\n", qPrintable(dados), qPrintable(caixa.vERRO));
        std::exit(1);
    }
    return t;
}

struct Dia {
    double mediana = 0, primeiras = 0, ultimas = 0, declaracoes = 0, idasEVoltas = 0;
};

Dia medeDia(Planta& planta, int caixas) {
    std::vector<double> tempos;
    const Backend& motor = planta.conexao->backend();
    const qint64 antes = motor.statementsRun(), idasAntes = motor.roundTrips();
    for (int i = 0; i < caixas; ++i) tempos.push_back(processaCaixa(planta));
    Dia d;
    d.declaracoes = static_cast<double>(motor.statementsRun() - antes) / caixas;
    d.idasEVoltas = static_cast<double>(motor.roundTrips() - idasAntes) / caixas;
    const long n = std::min<long>(50, caixas / 2);
    d.mediana = mediana(tempos);
    d.primeiras = mediana({tempos.begin(), tempos.begin() + n});
    d.ultimas = mediana({tempos.end() - n, tempos.end()});
    return d;
}

// ---- the engine's limit -------------------------------------------------------------------------

void sq(sqlite3* db, const char* sql) {
    char* erro = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &erro) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, erro);
        std::exit(1);
    }
}

double medeLimiteSqlite(int linhas, int caixas) {
    QTemporaryDir pasta;
    sqlite3* db = nullptr;
    sqlite3_open(pasta.filePath(QStringLiteral("limite.db")).toUtf8().constData(), &db);
    sq(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
    const QByteArray n = QByteArray::number(linhas);
    sq(db, "BEGIN");
    for (const char* t : {"a", "b", "c"}) {
        sq(db, QByteArray("CREATE TABLE ") + t +
                   " (id INTEGER PRIMARY KEY, k INTEGER, v REAL, d TEXT, s TEXT)");
        sq(db, QByteArray("INSERT INTO ") + t +
                   " WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                   n +
                   ") SELECT i, i % 1000, i * 0.5, datetime('2026-01-01', '+' || i || ' seconds'),"
                   " 'texto ' || i FROM n");
        sq(db, QByteArray("CREATE INDEX ix_") + t + " ON " + t + " (k, d)");
    }
    sq(db, "CREATE TABLE seq (nome TEXT PRIMARY KEY, v INTEGER)");
    sq(db, "INSERT INTO seq VALUES ('s1', 1), ('s2', 1), ('s3', 1)");
    sq(db, "COMMIT");
    const auto prepara = [db](const char* sql) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        return st;
    };
    sqlite3_stmt* le[3] = {prepara("SELECT * FROM a WHERE id = ?"),
                           prepara("SELECT * FROM b WHERE k = ? AND d >= '2026' LIMIT 1"),
                           prepara("SELECT * FROM c WHERE id = ?")};
    sqlite3_stmt* sobe = prepara("UPDATE seq SET v = v + 1 WHERE nome = ? RETURNING v");
    sqlite3_stmt* insere[2] = {
        prepara("INSERT INTO a (id, k, v, d, s) VALUES (?, ?, 1.5, datetime('now'), 'caixa')"),
        prepara("INSERT INTO b (id, k, v, d, s) VALUES (?, ?, 2.5, datetime('now'), 'log')")};
    sqlite3_stmt* altera = prepara("UPDATE c SET v = v + 1, s = 'alterada' WHERE id = ?");
    const auto passo = [](sqlite3_stmt* st) {
        while (sqlite3_step(st) == SQLITE_ROW) {
        }
        sqlite3_reset(st);
    };
    std::vector<double> tempos;
    for (int caixa = 0; caixa < caixas; ++caixa) {
        const auto inicio = Relogio::now();
        sq(db, "BEGIN IMMEDIATE");
        for (int i = 0; i < 12; ++i) {
            sqlite3_bind_int64(le[i % 3], 1, 1 + (caixa * 7919LL + i * 104729LL) % linhas);
            passo(le[i % 3]);
        }
        for (const char* s : {"s1", "s2", "s3"}) {
            sqlite3_bind_text(sobe, 1, s, -1, SQLITE_STATIC);
            passo(sobe);
        }
        for (sqlite3_stmt* st : insere) {
            sqlite3_bind_int64(st, 1, linhas + 1 + caixa);
            sqlite3_bind_int64(st, 2, caixa % 1000);
            passo(st);
        }
        for (int i = 0; i < 3; ++i) {
            sqlite3_bind_int64(altera, 1, 1 + (caixa * 31LL + i) % linhas);
            passo(altera);
        }
        sq(db, "COMMIT");
        tempos.push_back(microsDesde(inicio));
    }
    for (sqlite3_stmt* st : {le[0], le[1], le[2], sobe, insere[0], insere[1], altera})
        sqlite3_finalize(st);
    sqlite3_close(db);
    return mediana(tempos);
}

// The same shape of work on the server through libpq: a transaction that takes the server-wide
// write lock first (as the station's writing transactions do), 12 point reads, 3 sequence bumps,
// 2 inserts and 3 updates on tables of a million rows, prepared statements.
class ServidorDireto {
public:
    explicit ServidorDireto(const QString& uri) : c_(PQconnectdb(uri.toUtf8().constData())) {
        if (PQstatus(c_) != CONNECTION_OK) falha("connect");
    }
    ~ServidorDireto() { PQfinish(c_); }
    ServidorDireto(const ServidorDireto&) = delete;
    ServidorDireto& operator=(const ServidorDireto&) = delete;

    void exec(const QByteArray& sql) { confere(PQexec(c_, sql.constData()), sql); }
    void prepara(const char* nome, const char* sql) {
        confere(PQprepare(c_, nome, sql, 0, nullptr), sql);
    }
    void roda(const char* nome, std::initializer_list<QByteArray> valores) {
        std::vector<const char*> v;
        for (const QByteArray& x : valores) v.push_back(x.constData());
        confere(PQexecPrepared(c_, nome, static_cast<int>(v.size()), v.data(), nullptr, nullptr, 0),
                nome);
    }

private:
    void confere(PGresult* r, const char* contexto) {
        const ExecStatusType st = PQresultStatus(r);
        PQclear(r);
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) falha(contexto);
    }
    [[noreturn]] void falha(const char* contexto) {
        std::fprintf(stderr, "%s: %s\n", contexto, PQerrorMessage(c_));
        std::exit(1);
    }
    PGconn* c_;
};

double medeLimitePostgres(int linhas, int caixas) {
    const Banco banco(QStringLiteral("limite"));
    ServidorDireto db(banco.alvo());
    const QByteArray n = QByteArray::number(linhas);
    db.exec("BEGIN");
    for (const char* t : {"a", "b", "c"}) {
        db.exec(QByteArray("CREATE TABLE ") + t +
                " (id bigint PRIMARY KEY, k bigint, v float8, d timestamp, s text)");
        db.exec(QByteArray("INSERT INTO ") + t +
                " SELECT i, i % 1000, i * 0.5, timestamp '2026-01-01' + i * interval '1 second',"
                " 'texto ' || i FROM generate_series(1, " +
                n + ") i");
        db.exec(QByteArray("CREATE INDEX ix_") + t + " ON " + t + " (k, d)");
    }
    db.exec("CREATE SEQUENCE s1; CREATE SEQUENCE s2; CREATE SEQUENCE s3");
    db.exec("COMMIT");
    db.exec("ANALYZE");
    db.prepara("le0", "SELECT * FROM a WHERE id = $1");
    db.prepara("le1", "SELECT * FROM b WHERE k = $1 AND d >= '2026-01-01' LIMIT 1");
    db.prepara("le2", "SELECT * FROM c WHERE id = $1");
    db.prepara("sobe", "SELECT nextval($1::regclass)");
    db.prepara("ins0",
               "INSERT INTO a (id, k, v, d, s) VALUES ($1, $2, 1.5, localtimestamp, 'caixa')");
    db.prepara("ins1",
               "INSERT INTO b (id, k, v, d, s) VALUES ($1, $2, 2.5, localtimestamp, 'log')");
    db.prepara("altera", "UPDATE c SET v = v + 1, s = 'alterada' WHERE id = $1");
    const auto num = [](qlonglong x) { return QByteArray::number(x); };
    std::vector<double> tempos;
    for (int caixa = 0; caixa < caixas; ++caixa) {
        const auto inicio = Relogio::now();
        db.exec("BEGIN; SELECT pg_advisory_xact_lock(1)");
        for (int i = 0; i < 12; ++i) {
            const char* le[3] = {"le0", "le1", "le2"};
            db.roda(le[i % 3], {num(1 + (caixa * 7919LL + i * 104729LL) % linhas)});
        }
        for (const char* seq : {"s1", "s2", "s3"}) db.roda("sobe", {seq});
        for (const char* ins : {"ins0", "ins1"})
            db.roda(ins, {num(linhas + 1 + caixa), num(caixa % 1000)});
        for (int i = 0; i < 3; ++i) db.roda("altera", {num(1 + (caixa * 31LL + i) % linhas)});
        db.exec("COMMIT");
        tempos.push_back(microsDesde(inicio));
    }
    return mediana(tempos);
}

double medeLimite(int linhas, int caixas) {
    return noServidor() ? medeLimitePostgres(linhas, caixas) : medeLimiteSqlite(linhas, caixas);
}

// ---- memory -------------------------------------------------------------------------------------

void medeMemoria(int caixas) {
    auto planta = criaPlanta(0, caixas);
    for (int i = 1; i <= caixas; ++i) {
        processaCaixa(*planta);
        if (i == caixas / 10 || i == caixas)
            std::printf("resident memory after %d boxes: %.1f MiB\n", i, residenteMiB());
    }
}

// ---- the label path -----------------------------------------------------------------------------

// Fills the database with the demo plant; the run ends when it cannot be made.
void preparaDemo(const Banco& banco) {
    const QString erro = test::criaBancoDemo(banco.alvo(), banco.pasta());
    if (!erro.isEmpty()) {
        std::fprintf(stderr, "init-db: %s\n", qPrintable(erro));
        std::exit(1);
    }
}

// Median time of one box label on the demo plant's ZPL box layout, printed to a file port.
double medeEtiqueta(int etiquetas) {
    const Banco banco(QStringLiteral("labels"));
    preparaDemo(banco);
    auto conexao = Connection::open(banco.alvo());
    Database alias(QStringLiteral("Data_Base"));
    alias.attach(conexao.get());
    constexpr double kLayoutCaixa = 1;
    TEtiqueta etiqueta;
    etiqueta.codigoProduto = QStringLiteral("1001");
    etiqueta.portaImpressora = banco.arquivo(QStringLiteral("zebra.prn"));
    etiqueta.idLayoutImpressao = kLayoutCaixa;
    std::vector<double> tempos;
    for (int i = 0; i < etiquetas; ++i) {
        etiqueta.numeroCaixa = QStringLiteral("%1").arg(1000000 + i, 8, 10, QChar(u'0'));
        etiqueta.pesoLiquido = 19 + (i % 2000) / 1000.0;
        const auto inicio = Relogio::now();
        Params p;
        p[QStringLiteral("ID_LAYOUT")] = kLayoutCaixa;
        const QString sql = conexao
                                ->execute(QStringLiteral("SELECT L.SQL FROM ORVEX_VEN.LAYOUT_EXP L"
                                                         " WHERE L.ID_LAYOUT_EXP = :ID_LAYOUT"),
                                          p, 1)
                                .rows.at(0)
                                .at(0)
                                .toString();
        ImprimeLayoutZPL(labelParameters(sql, etiqueta, 0), etiqueta.portaImpressora, {}, {},
                         kLayoutCaixa);
        tempos.push_back(microsDesde(inicio));
    }
    alias.detach();
    return mediana(tempos);
}

// ---- the real station ---------------------------------------------------------------------------

constexpr int kLinhaTorfresma = 3;
constexpr qlonglong kPreEtiquetasEstacao = 6000000001;

const char* const kLogAntigo = R"SQL(
INSERT INTO orvex_pcp.producao_automatica (id_producao_automatica, id_linha_producao, id_pre_etiqueta, id_lote_entrada, data_producao,
  data_criacao, usuario_criacao, string_plc, mensagem_erro)
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :LINHAS)
SELECT 50000000 + i, 1 + i % 4, NULL, NULL, {DAYS_BEFORE_TODAY 1 + i / 5480},
       {PLUS_SECONDS {DAYS_BEFORE_TODAY 1 + i / 5480}; 21600 + (i % 5480) * 5},
       'OPERADOR', 'X', 'ERROR_0004: Pré-etiqueta não encontrada' FROM n;
)SQL";

// The local socket of the server the run measures (its URI's host folder and port).
std::string socketDoServidor() {
    const QUrlQuery consulta{QUrl(gServidor).query()};
    const QString pasta = consulta.queryItemValue(QStringLiteral("host"));
    const QString porta = consulta.hasQueryItem(QStringLiteral("port"))
                              ? consulta.queryItemValue(QStringLiteral("port"))
                              : QStringLiteral("5432");
    return (pasta + QStringLiteral("/.s.PGSQL.") + porta).toStdString();
}

// A database of the server reached through the proxy.
QString viaProxy(const bench::ProxyAtraso& proxy, const QString& alvo) {
    QUrl url(alvo);
    QUrlQuery consulta(url.query());
    consulta.removeQueryItem(QStringLiteral("host"));
    consulta.addQueryItem(QStringLiteral("host"), QStringLiteral("127.0.0.1"));
    consulta.addQueryItem(QStringLiteral("port"), QString::number(proxy.porta()));
    url.setQuery(consulta);
    return url.toString();
}

// What the real station did with boxes sent one after another to the "Torfresma" line: the
// median reply time of a registered box, and on a server the round trips per box counted by a
// proxy between the station and the server from its first box to its last (the box, its label,
// the grid's refresh, and whatever else the station sent meanwhile).
struct RespostaEstacao {
    double mediana = 0;
    double idasPorCaixa = 0;
};

RespostaEstacao medeRespostaEstacao(int linhasLog, int caixas) {
    const Banco banco(QStringLiteral("station"));
    preparaDemo(banco);
    std::unique_ptr<bench::ProxyAtraso> proxy;
    if (noServidor())
        proxy =
            std::make_unique<bench::ProxyAtraso>(socketDoServidor(), std::chrono::microseconds(0));
    const quint16 porta = test::portaLivre();
    {
        auto c = Connection::open(banco.alvo());
        Transaction t(*c);
        Params p;
        p[QStringLiteral("porta")] = porta;
        p[QStringLiteral("LINHAS")] = linhasLog;
        p[QStringLiteral("CAIXAS")] = caixas;
        p[QStringLiteral("PRIMEIRA")] = kPreEtiquetasEstacao;
        c->execute(QStringLiteral("update orvex_pcp.linha_producao set port_automatizacao = :porta,"
                                  " host_automatizacao = '127.0.0.1' where id_linha_producao = 3"),
                   p);
        c->execute(
            QStringLiteral("update orvex_pcp.item_tabela_pcp set quantidade_produzir = 100000000"));
        c->runScript(QStringLiteral(
                         "INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_linha_producao,"
                         " sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote)"
                         " WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i <"
                         " :CAIXAS) SELECT :PRIMEIRA + i, 3, 101, 'N', 0, 0 FROM n"),
                     p);
        if (linhasLog > 0) c->runScript(paraMotor(QString::fromUtf8(kLogAntigo)), p);
        t.commit();
    }
    test::EstacaoProcesso estacao(proxy ? viaProxy(*proxy, banco.alvo()) : banco.alvo());
    if (!estacao.inicia(kLinhaTorfresma)) {
        std::fprintf(stderr, "station did not start:\n%s\n", qPrintable(estacao.saida()));
        std::exit(1);
    }
    QTcpSocket esteira;
    esteira.connectToHost(QHostAddress::LocalHost, porta);
    if (!esteira.waitForConnected(10000)) {
        std::fprintf(stderr, "no conveyor connection\n");
        std::exit(1);
    }
    std::vector<double> tempos;
    const long idasAntes = proxy ? proxy->idasEVoltas() : 0;
    for (int i = 0; i < caixas; ++i) {
        const QByteArray caixa = QStringLiteral("%1%2R1 04%%3g")
                                     .arg(1001, 9, 10, QChar(u'0'))
                                     .arg(kPreEtiquetasEstacao + i, 10, 10, QChar(u'0'))
                                     .arg(20000)
                                     .toLatin1();
        const auto inicio = Relogio::now();
        esteira.write(caixa);
        esteira.waitForBytesWritten(5000);
        QByteArray resposta;
        const QDeadlineTimer limite(60000);
        while (!resposta.contains(':') && !limite.hasExpired())
            if (esteira.waitForReadyRead(1000)) resposta += esteira.readAll();
        tempos.push_back(microsDesde(inicio));
        if (!resposta.startsWith("200")) {
            std::fprintf(stderr, "box %d answered '%s'\n%s\n", i, resposta.constData(),
                         qPrintable(estacao.saida()));
            std::exit(1);
        }
        estacao.drena();
    }
    // The last box's label and the grid's refresh come after its reply.
    estacao.aguardaSaida(QStringLiteral("ERP Disponível"), estacao.saida().size(), 10000);
    const long idas = proxy ? proxy->idasEVoltas() - idasAntes : 0;
    estacao.para();
    return {mediana(tempos), static_cast<double>(idas) / caixas};
}

// ---- stations in parallel on the plant server -----------------------------------------------

// Eight products of the day beside 1010, each a copy of it (same destination and lot rules) on
// the measured order, with pre-labels of their own: 3000000000 + 10,000,000 * k + i.
const char* const kProdutosEstacoes = R"SQL(
INSERT INTO orvex_ven.produto (sequencial_produto, codigo_produto, descricao, sequencial_linha, codigo_material, id_grupo, id_embalagem, permite_peso_padrao, tipo_peso_padrao, variacao_peso_padrao_minimo, variacao_peso_padrao_maximo, quantidade_embalagem, embalagem_individual, embalagem_coletiva, peso_liquido, peso_bruto, tipo_classificacao, dias_validade, calcula_validade_sobre)
WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 8)
SELECT 300 + i, '' || (3000 + i), descricao || ' ' || i, sequencial_linha, codigo_material, id_grupo, id_embalagem, permite_peso_padrao, tipo_peso_padrao, variacao_peso_padrao_minimo, variacao_peso_padrao_maximo, quantidade_embalagem, embalagem_individual, embalagem_coletiva, peso_liquido, peso_bruto, tipo_classificacao, dias_validade, calcula_validade_sobre
  FROM orvex_ven.produto, k WHERE sequencial_produto = 110;
INSERT INTO orvex_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, situacao, prioridade_producao, id_ordem_venda, quantidade_produzir, tolerancia, tipo_unidade_medida, qtd_minima_pecas, qtd_maxima_pecas, limite_minimo_peso, limite_maximo_peso, id_layout_exp)
WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 8)
SELECT 6000 + i, id_tabela_pcp, 300 + i, situacao, 10 + i, id_ordem_venda, 1e12, tolerancia, tipo_unidade_medida, qtd_minima_pecas, qtd_maxima_pecas, limite_minimo_peso, limite_maximo_peso, id_layout_exp
  FROM orvex_pcp.item_tabela_pcp, k WHERE id_item_tabela_pcp = 5010;
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote)
WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 8),
     n(j) AS (SELECT 1 UNION ALL SELECT j + 1 FROM n WHERE j < :CAIXAS)
SELECT 3000000000 + 10000000 * i + j, 1, 300 + i, 'N', 0, 0 FROM k, n;
)SQL";

// One station: its own connection through the proxy, its own processing, boxes of one product.
class EstacaoBench {
public:
    EstacaoBench(const QString& alvo, int produto) : produto_(produto) {
        conexao_ = Connection::open(alvo);
        conexao_->session().user = QStringLiteral("OPERADOR");
        conexao_->session().clock = [] { return kInicioDia.addSecs(3600); };
        processo_ = processoBench(*conexao_);
    }
    // Boxes of pre-labels [primeira, primeira + caixas); false at the first box that failed.
    bool registra(qlonglong primeira, int caixas) {
        for (int i = 0; i < caixas; ++i) {
            const QString dados = QStringLiteral("%1%2R1 04%%3g")
                                      .arg(produto_, 9, 10, QChar(u'0'))
                                      .arg(primeira + i)
                                      .arg(19000 + ((primeira + i) * 37) % 2000);
            const TCaixa& caixa = processo_->ProcessaCaixa(dados);
            if (!caixa.vERRO.isEmpty()) {
                std::fprintf(stderr, "box %s: %s\n", qPrintable(dados), qPrintable(caixa.vERRO));
                return false;
            }
        }
        return true;
    }

private:
    int produto_;
    std::unique_ptr<Connection> conexao_;
    std::unique_ptr<TProcessamentoCaixa> processo_;
};

struct Estacoes {
    int estacoes;
    bool mesmoProduto;
};

// Boxes per second of `estacoes` stations at once, each `caixas` boxes: on products 3001... one
// each, or all on 3001 (pre-labels of the other products' ranges re-pointed to it).
double medeEstacoes(const QString& alvo, Estacoes e, int caixas, int jaUsadas = 0) {
    std::vector<std::unique_ptr<EstacaoBench>> estacoes;
    for (int k = 1; k <= e.estacoes; ++k)
        estacoes.push_back(std::make_unique<EstacaoBench>(alvo, 3000 + (e.mesmoProduto ? 1 : k)));
    const auto inicio = Relogio::now();
    std::vector<std::future<bool>> fim;
    for (int k = 1; k <= e.estacoes; ++k) {
        EstacaoBench* estacao = estacoes[static_cast<std::size_t>(k - 1)].get();
        fim.push_back(std::async(std::launch::async, [estacao, k, caixas, jaUsadas] {
            return estacao->registra(3000000001LL + 10000000LL * k + jaUsadas, caixas);
        }));
    }
    for (auto& f : fim)
        if (!f.get()) std::exit(1);
    return e.estacoes * caixas / (microsDesde(inicio) / 1e6);
}

void medePlanta(int caixas) {
    constexpr auto kAtraso = std::chrono::microseconds(500);
    const bench::ProxyAtraso proxy(socketDoServidor(), kAtraso);
    // A database of the day with the eight products; for `mesmoProduto` every pre-label is 3001's.
    const auto prepara = [caixas](const char* nome, bool mesmoProduto) {
        auto banco = std::make_unique<Banco>(QString::fromLatin1(nome));
        auto c = Connection::open(banco->alvo(), Connection::OpenMode::Create);
        createSchema(*c);
        Params p;
        p[QStringLiteral("USUARIO")] = QStringLiteral("OPERADOR");
        p[QStringLiteral("CAIXAS")] = 2 * caixas;
        c->runScript(QString::fromUtf8(test::kPlantaRegistro), p);
        c->runScript(QString::fromUtf8(kProdutosEstacoes), p);
        if (mesmoProduto)
            c->runScript(
                QStringLiteral("update orvex_pcp.pre_etiqueta set sequencial_produto = "
                               "301 where id_pre_etiqueta >= 3000000000"));
        return banco;
    };
    double umaEstacao = 0, oitoEstacoes = 0;
    {
        const auto banco = prepara("estacoes", false);
        umaEstacao = medeEstacoes(viaProxy(proxy, banco->alvo()), {1, false}, caixas);
        oitoEstacoes = medeEstacoes(viaProxy(proxy, banco->alvo()), {8, false}, caixas, caixas);
    }
    const auto banco = prepara("um_produto", true);
    medeEstacoes(viaProxy(proxy, banco->alvo()), {8, true}, caixas);
    const QStringList violacoes = test::violacoesDaPlanta(*Connection::open(banco->alvo()));
    std::printf(
        "plant: stations 1 %.1f boxes/s, stations 8 %.1f boxes/s, rtt %.0f ms, scaling %.2f\n",
        umaEstacao, oitoEstacoes, 2 * kAtraso.count() / 1000.0, oitoEstacoes / umaEstacao);
    std::printf("plant: 8 stations on one product, %d boxes: %s\n", 8 * caixas,
                violacoes.isEmpty() ? "lots within their limits, every number used once"
                                    : qPrintable(violacoes.join(QStringLiteral("; "))));
    if (!violacoes.isEmpty()) std::exit(1);
}

// The plant view's answers on a plant whose day is done: its slowest and median answer (ms) of
// the lines' JSON and of the metrics, with the line's station row written.
void medeMonitor(Connection& conexao) {
    StationState estado;
    estado.setLine(1, QStringLiteral("BENCH"));
    estado.setState(QStringLiteral("running"));
    estado.writeIfDue(conexao, StationState::Wait::Yes);
    const monitor::PlantAnswers respostas([&conexao] { return monitor::readSnapshot(conexao); });
    for (const char* caminho : {"/api/lines", "/metrics"}) {
        std::vector<double> tempos;
        for (int i = 0; i < 30; ++i) {
            const auto inicio = Relogio::now();
            const monitor::HttpAnswer a = respostas.answer("GET", QString::fromLatin1(caminho));
            tempos.push_back(microsDesde(inicio) / 1000);
            if (a.status != 200) {
                std::fprintf(stderr, "%s: %s\n", caminho, a.body.constData());
                std::exit(1);
            }
        }
        std::printf(
            "plant view %s on the year database: median %.1f ms, slowest %.1f ms "
            "(goal: every answer within 50 ms)\n",
            caminho, mediana(tempos), *std::max_element(tempos.begin(), tempos.end()));
    }
}

}  // namespace

int main(int argc, char** argv) {
    orvex::pinLocalTimeZone();
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const QStringList args = app.arguments();
    if (const qsizetype i = args.indexOf(QStringLiteral("--server")); i > 0 && i + 1 < args.size())
        gServidor = args[i + 1];
    double escala = 1;
    if (const qsizetype i = args.indexOf(QStringLiteral("--scale")); i > 0 && i + 1 < args.size())
        escala = args[i + 1].toDouble();
    const auto escalado = [escala](double n) { return std::max(2, static_cast<int>(n * escala)); };
    const int caixasDia = std::max(100, escalado(2500));

    std::printf("bench-registro, scale %.3g, %s, %s\n", escala,
                noServidor() ? "PostgreSQL server" : "SQLite file",
                qPrintable(QDateTime::currentDateTime().toString(Qt::ISODate)));
    const double limite = medeLimite(escalado(1000000), std::max(200, escalado(2000)));
    std::printf("engine limit (C API, same shape of work): %.0f us per box\n", limite);

    const auto medeBanco = [caixasDia](const char* nome, int historico, bool monitor) {
        auto planta = criaPlanta(historico, caixasDia);
        const Dia r = medeDia(*planta, caixasDia);
        std::printf(
            "%s database: median %.0f us per box, boxes 1-50 %.0f us, last 50 %.0f us, "
            "%.1f statements and %.1f round trips per box\n",
            nome, r.mediana, r.primeiras, r.ultimas, r.declaracoes, r.idasEVoltas);
        if (monitor) medeMonitor(*planta->conexao);
        return r;
    };
    const Dia d = medeBanco("day ", 0, false);
    const Dia a = medeBanco("year", escalado(1000000), true);

    std::printf("label path (parameters, layout query, ZPL to a file port): %.0f us per label\n",
                medeEtiqueta(std::max(50, escalado(1000))));

    if (!args.contains(QStringLiteral("--skip-memory"))) {
        int caixas = escalado(100000);
        if (const qsizetype i = args.indexOf(QStringLiteral("--memory-boxes"));
            i > 0 && i + 1 < args.size())
            caixas = args[i + 1].toInt();
        medeMemoria(caixas);
    }

    double historia = 0;
    if (!args.contains(QStringLiteral("--skip-station"))) {
        const int caixas = std::max(20, escalado(200));
        const RespostaEstacao vazio = medeRespostaEstacao(0, caixas);
        const RespostaEstacao cheio = medeRespostaEstacao(escalado(2000000), caixas);
        std::printf(
            "station reply (registered box, label to a file port): %.1f ms with no log, "
            "%.1f ms with %d log rows\n",
            vazio.mediana / 1000, cheio.mediana / 1000, escalado(2000000));
        if (noServidor())
            std::printf(
                "station round trips per registered box (box, label, grid), counted at a proxy: "
                "%.1f\n",
                vazio.idasPorCaixa);
        historia = cheio.mediana / vazio.mediana;
    }
    if (noServidor() && !args.contains(QStringLiteral("--skip-plant")))
        medePlanta(std::max(20, escalado(100)));
    std::printf("ratios: limit %.2f day %.2f year %.2f history %.2f\n", a.mediana / limite,
                d.ultimas / d.primeiras, a.mediana / d.mediana, historia);
    return 0;
}

// The per-box processing on the embedded database, from the box data string to its committed
// rows, on a database holding one day of production and on one holding a plant's year (about a
// million lot entries, two million log rows and a million used pre-labels). The per-box time
// must stay flat as the tables grow: every statement of a box reaches its rows through indexes.

#include "database/Connection.h"
#include "database/Schema.h"
#include "registration/ProcessamentoCaixa.h"
#include "tests/data/PlantaRegistro.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <vector>

using namespace orvex;

namespace {

const QDateTime kAgora(QDate(2026, 3, 10), QTime(10, 0));
constexpr qlonglong kPrimeiraPreEtiqueta = 4000000000;
constexpr int kCaixasMedidas = 400;

// Earlier production: lot entries and their log rows on past days' orders, and the used
// pre-labels of those boxes, inserted in bulk.
const char* const kHistorico = R"SQL(
INSERT INTO orvex_pcp.lote_entrada (id_lote_entrada, numero_caixa, data_producao, sequencial_produto,
  peso, quantidade, producao, id_tabela_pcp, id_item_tabela_pcp, id_linha_producao, data_etiqueta)
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :ENTRADAS)
SELECT 10000000 + i, 'H' || i, datetime('2026-03-10', '-' || (1 + i / :POR_DIA) || ' days'),
       101 + (i % 10), 19, 4, 1, 100000 + i / :POR_DIA, 200000 + i / :POR_DIA, 1,
       datetime('2026-03-10', '-' || (1 + i / :POR_DIA) || ' days')
  FROM n;
INSERT INTO orvex_pcp.producao_automatica (id_producao_automatica, id_linha_producao, id_pre_etiqueta,
  id_lote_entrada, data_producao, data_criacao, usuario_criacao, string_plc, mensagem_erro, id_tabela_pcp)
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2 * :ENTRADAS)
SELECT 10000000 + i, 1, 5000000000 + i / 2, CASE WHEN i % 2 = 0 THEN 10000000 + i / 2 END,
       datetime('2026-03-10', '-' || (1 + i / (2 * :POR_DIA)) || ' days'),
       datetime('2026-03-10', '-' || (1 + i / (2 * :POR_DIA)) || ' days'), 'OPERADOR', '',
       CASE WHEN i % 2 = 0 THEN 'Gerado Lote Entrada' ELSE 'ERROR_0008: Peso abaixo do permitido' END,
       100000 + i / (2 * :POR_DIA)
  FROM n;
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_linha_producao, sequencial_produto, id_tabela_pcp,
  amostra, amostra_automatica, ultima_etiqueta_lote, peso_liquido, sequencia_etiqueta, data_criacao)
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :ENTRADAS)
SELECT 5000000000 + i, 1, 101 + (i % 10), 100000 + i / :POR_DIA, 'N', 0, 0, 19, 1,
       datetime('2026-03-10', '-' || (1 + i / :POR_DIA) || ' days')
  FROM n;
)SQL";

// The boxes measured: product 1010 (lot separation) on order 501, never used before.
const char* const kPreEtiquetasMedidas = R"SQL(
UPDATE orvex_pcp.item_tabela_pcp SET quantidade_produzir = 1e12 WHERE id_item_tabela_pcp = 5010;
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_linha_producao, sequencial_produto, amostra,
  amostra_automatica, ultima_etiqueta_lote)
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :CAIXAS)
SELECT :PRIMEIRA + i, 1, 110, 'N', 0, 0 FROM n;
)SQL";

struct Planta {
    QTemporaryDir pasta;
    std::unique_ptr<Connection> conexao;
    std::unique_ptr<TProcessamentoCaixa> processo;
    qlonglong proxima = kPrimeiraPreEtiqueta + 1;
};

std::unique_ptr<Planta> criaPlanta(int entradas) {
    auto planta = std::make_unique<Planta>();
    planta->conexao = Connection::openSqlite(planta->pasta.filePath(QStringLiteral("bench.db")),
                                             Connection::OpenMode::Create);
    planta->conexao->session().user = QStringLiteral("OPERADOR");
    planta->conexao->session().clock = [] { return kAgora; };
    createSchema(*planta->conexao);
    Params p;
    p[QStringLiteral("USUARIO")] = QStringLiteral("OPERADOR");
    p[QStringLiteral("ENTRADAS")] = entradas;
    p[QStringLiteral("POR_DIA")] = 2740;
    p[QStringLiteral("CAIXAS")] = 100000;
    p[QStringLiteral("PRIMEIRA")] = kPrimeiraPreEtiqueta;
    planta->conexao->runScript(QString::fromUtf8(test::kPlantaRegistro), p);
    planta->conexao->runScript(QString::fromUtf8(kHistorico), p);
    planta->conexao->runScript(QString::fromUtf8(kPreEtiquetasMedidas), p);
    planta->conexao->execute(QStringLiteral("ANALYZE"));

    TContextoProcessamento c;
    c.conexao = planta->conexao.get();
    c.linhaSelecionada.define(QStringLiteral("codigo_empresa"), 1);
    c.parametros.define(QStringLiteral("producao"), 1);
    c.parametros.define(QStringLiteral("sif"), QStringLiteral("1234"));
    c.parametros.define(QStringLiteral("hora_inicio_dia"), QStringLiteral("06:00"));
    c.nomeEstacao = QStringLiteral("BENCH");
    c.vEsteira = QStringLiteral("Serial");
    planta->processo = std::make_unique<TProcessamentoCaixa>(std::move(c));
    return planta;
}

QString proximaCaixa(Planta& planta) {
    return QStringLiteral("000001010%1R1 04%%2g").arg(planta.proxima++).arg(20000);
}

std::map<int, double> medianas;  // entries -> median microseconds per box

void ProcessaCaixa(benchmark::State& state) {
    const int entradas = static_cast<int>(state.range(0));
    auto planta = criaPlanta(entradas);
    std::vector<double> tempos;
    for (auto _ : state) {
        const QString dados = proximaCaixa(*planta);
        const auto inicio = std::chrono::steady_clock::now();
        const TCaixa& caixa = planta->processo->ProcessaCaixa(dados);
        tempos.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - inicio)
                .count());
        if (!caixa.vERRO.isEmpty()) state.SkipWithError(caixa.vERRO.toStdString().c_str());
    }
    std::nth_element(tempos.begin(), tempos.begin() + static_cast<long>(tempos.size() / 2),
                     tempos.end());
    medianas[entradas] = tempos[tempos.size() / 2];
    state.counters["mediana_us"] = medianas[entradas];
}

void RazaoAnoDia(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(medianas.size());
    const double dia = medianas[2740], ano = medianas[1000000];
    state.counters["dia_us"] = dia;
    state.counters["ano_us"] = ano;
    state.counters["razao"] = dia > 0 ? ano / dia : 0;
}

// One day of production (2740 boxes) and a plant's year (a million boxes).
BENCHMARK(ProcessaCaixa)
    ->Arg(2740)
    ->Arg(1000000)
    ->Iterations(kCaixasMedidas)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(RazaoAnoDia)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

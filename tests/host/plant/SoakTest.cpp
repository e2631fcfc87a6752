// A soak run of the demo plant: one station process per conveyor line on one database (line 1
// serial reader and scale, 2 "Aplipack", 3 "Torfresma"), the demo's simulators sending boxes as
// fast as asked, the stations' 25-minute restart shortened. Reports, per line, the boxes sent,
// answered (only the "Torfresma" conveyor is answered; replies to boxes still being finished when
// the conveyors stop at the end are not seen), registered, failed, lost (no row at all) and
// doubled, and each station's resident memory; lost and doubled boxes must be 0.
//
// Not part of the suite: scripts/soak runs it. Environment: ORVEX_SOAK_MINUTES (1),
// ORVEX_SOAK_EVERY_MS (1000: a conveyor box every so many ms), ORVEX_SOAK_SERIAL_EVERY_MS (1500: a
// bar-code read), ORVEX_SOAK_RESTART_SECONDS (60), ORVEX_SOAK_LINES ("1,2,3").

#include "database/Connection.h"
#include "tests/host/plant/PlantaSobCarga.h"
#include "tests/support/Aguarda.h"
#include "tests/support/EstacaoProcesso.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace orvex;

namespace {

// Each line's boxes have pre-labels of their own, made for the run.
using test::kPreEtiquetasAplipack;
using test::kPreEtiquetasTorfresma;
using test::kPrimeiroCodigoAplipack;
using test::numeroDoAmbiente;
using test::simulador;
constexpr qlonglong kPreEtiquetasSerial = 3000000001;

// Resident memory of a process in kB, 0 when it is gone.
qint64 memoriaResidente(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& linha : status.readAll().split('\n'))
        if (linha.startsWith("VmRSS:"))
            return linha.mid(6).trimmed().split(' ').front().toLongLong();
    return 0;
}

// One line of the plant under load: its station, its simulators, what was sent and answered.
struct LinhaSoak {
    int id = 0;
    QString nome;
    std::unique_ptr<test::EstacaoProcesso> estacao;
    std::unique_ptr<QProcess> esteira;  // the conveyor simulator, or the bar-code reader
    QByteArray pendente;                // the simulator's output not yet split into lines
    QStringList enviadas;               // messages (or bar-code reads) as sent
    QList<qint64> momentos;             // when each was sent, ms since the line started
    QElapsedTimer relogio;
    int respostas = 0;
    qint64 memoriaMin = 0, memoriaMax = 0, memoriaUltima = 0;

    void amostraMemoria() {
        if (!estacao || !estacao->rodando()) return;
        const qint64 kb = memoriaResidente(estacao->pid());
        if (kb == 0) return;
        memoriaMin = memoriaMin == 0 ? kb : std::min(memoriaMin, kb);
        memoriaMax = std::max(memoriaMax, kb);
        memoriaUltima = kb;
    }

    // Lines of a conveyor simulator: "sent <message>" and the station's answers.
    void leSimulador() {
        pendente += esteira->readAllStandardOutput();
        qsizetype fim;
        while ((fim = pendente.indexOf('\n')) >= 0) {
            const QString linha = QString::fromLocal8Bit(pendente.left(fim)).trimmed();
            pendente.remove(0, fim + 1);
            if (linha.startsWith(QLatin1String("sent "))) {
                enviadas << linha.mid(5);
                momentos << relogio.elapsed();
            } else
                respostas += static_cast<int>(linha.count(QLatin1String("200: ")) +
                                              linha.count(QLatin1String("400: ")));
        }
    }
};

class Soak : public ::testing::Test {
protected:
    Soak() {
        minutos = numeroDoAmbiente("ORVEX_SOAK_MINUTES", 1);
        intervalo = numeroDoAmbiente("ORVEX_SOAK_EVERY_MS", 1000);
        intervaloSerial = numeroDoAmbiente("ORVEX_SOAK_SERIAL_EVERY_MS", 1500);
        reinicio = numeroDoAmbiente("ORVEX_SOAK_RESTART_SECONDS", 60);
        for (const QString& l :
             qEnvironmentVariable("ORVEX_SOAK_LINES", QStringLiteral("1,2,3")).split(u','))
            if (const int id = l.trimmed().toInt(); id >= 1 && id <= 3) linhasPedidas << id;
    }

    QString banco() const { return dir.filePath(QStringLiteral("station.db")); }
    // Boxes a line can send in the run, with a margin.
    int capacidade(int intervaloMs) const { return minutos * 60000 / intervaloMs + 100; }

    void preparaBanco() {
        const QString erro = test::criaBancoDemo(banco());
        ASSERT_TRUE(erro.isEmpty()) << erro.toStdString();
        portaAplipack = test::portaLivre();
        portaTorfresma = test::portaLivre();
        auto c = Connection::openSqlite(banco());
        Transaction t(*c);
        test::ligaLinhaNaPorta(*c, 2, portaAplipack);
        test::ligaLinhaNaPorta(*c, 3, portaTorfresma);
        test::itensSemFim(*c);
        // A weighing of the serial line lasts 0.3 s instead of 7.
        c->execute(
            QStringLiteral("update orvex_pcp.linha_producao set timeout_pesagem = 300"
                           " where id_linha_producao = 1"));
        for (int i = 0; i < capacidade(intervaloSerial); ++i)
            test::inserePreEtiqueta(*c, kPreEtiquetasSerial + i, 1, 101);
        for (int n = kPrimeiroCodigoAplipack; n < kPrimeiroCodigoAplipack + capacidade(intervalo);
             ++n)
            test::inserePreEtiqueta(*c, kPreEtiquetasAplipack + n, 2, 101 + (n - 1) % 3,
                                    QStringLiteral("P%1").arg(n, 6, 10, QChar(u'0')));
        for (int i = 0; i < capacidade(intervalo); ++i) {
            const qlonglong pre = kPreEtiquetasTorfresma + i;
            test::inserePreEtiqueta(*c, pre, 3, 101 + static_cast<int>((pre - 1000000001) % 3));
        }
        t.commit();
    }

    // A simulator on a pseudo-terminal, linked where the demo's settings expect its port.
    std::unique_ptr<QProcess> simuladorSerial(const QString& nome, const QStringList& opcoes,
                                              const QString& link) {
        auto p = std::make_unique<QProcess>();
        p->start(simulador(nome), opcoes);
        if (!p->waitForReadyRead(10000)) return nullptr;
        const QString porta = QString::fromLocal8Bit(p->readLine()).trimmed();
        QFile::remove(dir.filePath(link));
        if (!QFile::link(porta, dir.filePath(link))) return nullptr;
        return p;
    }

    // The conveyor simulator of line 2 ("Aplipack", the station's server) or 3 ("Torfresma", the
    // station's client), sending the run's boxes at the run's pace.
    std::unique_ptr<QProcess> simuladorEsteira(int id) const {
        auto p = std::make_unique<QProcess>();
        const bool aplipack = id == 2;
        p->start(
            simulador(aplipack ? QStringLiteral("aplipack_server")
                               : QStringLiteral("torfresma_client")),
            {QStringLiteral("--port"), QString::number(aplipack ? portaAplipack : portaTorfresma),
             QStringLiteral("--every"), QString::number(intervalo), QStringLiteral("--first"),
             QString::number(aplipack ? kPrimeiroCodigoAplipack : kPreEtiquetasTorfresma),
             QStringLiteral("--count"), QString::number(capacidade(intervalo))});
        return p;
    }

    void iniciaLinha(int id) {
        auto linha = std::make_unique<LinhaSoak>();
        linha->id = id;
        linha->relogio.start();
        if (id == 1) {
            linha->nome = QStringLiteral("serial");
            linha->esteira = simuladorSerial(QStringLiteral("serial_reader"),
                                             {QStringLiteral("--stop"), QStringLiteral("\\r")},
                                             QStringLiteral("reader-port"));
            balanca = simuladorSerial(QStringLiteral("serial_scale"),
                                      {QStringLiteral("--stx"), QStringLiteral("--etx"),
                                       QStringLiteral("--weight"), QStringLiteral("20.8")},
                                      QStringLiteral("scale-port"));
            ASSERT_TRUE(linha->esteira && balanca) << "serial simulators did not start";
        } else {
            linha->nome = id == 2 ? QStringLiteral("Aplipack") : QStringLiteral("Torfresma");
            linha->esteira = simuladorEsteira(id);
            ASSERT_TRUE(linha->esteira->waitForStarted(10000));
            LinhaSoak* l = linha.get();
            QObject::connect(l->esteira.get(), &QProcess::readyReadStandardOutput,
                             [l] { l->leSimulador(); });
        }
        linha->estacao = std::make_unique<test::EstacaoProcesso>(banco());
        ASSERT_TRUE(linha->estacao->inicia(
            id, {QStringLiteral("--restart-interval"), QString::number(reinicio)}))
            << linha->estacao->saida().toStdString();
        linhas.push_back(std::move(linha));
    }

    // The serial line's next bar-code read: a 25-character pre-label code of product 1001.
    void leCodigoSerial(LinhaSoak& linha) {
        const qlonglong pre = kPreEtiquetasSerial + linha.enviadas.size();
        const QString codigo = QStringLiteral("%1%2R1 10%")
                                   .arg(1001, 9, 10, QChar(u'0'))
                                   .arg(pre, 10, 10, QChar(u'0'));
        linha.esteira->write((codigo + u'\n').toLatin1());
        linha.enviadas << codigo;
        linha.momentos << linha.relogio.elapsed();
    }

    // Runs the event loop for the soak's minutes: boxes flow, memory is sampled.
    void carga() {
        QTimer memoria, serial;
        QObject::connect(&memoria, &QTimer::timeout, [this] {
            for (auto& l : linhas) {
                l->amostraMemoria();
                l->estacao->drena();
            }
        });
        memoria.start(2000);
        for (auto& l : linhas)
            if (l->id == 1) {
                LinhaSoak* serialLinha = l.get();
                QObject::connect(&serial, &QTimer::timeout,
                                 [this, serialLinha] { leCodigoSerial(*serialLinha); });
                serial.start(intervaloSerial);
            }
        test::processaEventosAte(QDeadlineTimer(static_cast<qint64>(minutos) * 60000));
        // No more bar-code reads; what the simulators hold reaches the stations before they stop,
        // and the scale weighs until the stations have finished every box they hold.
        serial.stop();
        test::processaEventosAte(QDeadlineTimer(3000));
        for (auto& l : linhas) {
            if (l->id != 1) l->leSimulador();
            l->esteira->terminate();
            l->esteira->waitForFinished(10000);
            if (l->id != 1) l->leSimulador();
        }
        aguardaSilencio();
        if (balanca) {
            balanca->terminate();
            balanca->waitForFinished(10000);
        }
    }

    // Waits until the log has taken no row for five seconds (at most a minute).
    void aguardaSilencio() {
        auto c = Connection::openSqlite(banco());
        qint64 antes = -1;
        QElapsedTimer parado;
        parado.start();
        const QDeadlineTimer limite(60000);
        while (!limite.hasExpired() && parado.elapsed() < 5000) {
            test::processaEventosAte(QDeadlineTimer(500));
            const qint64 agora =
                c->execute(QStringLiteral("select count(*) from orvex_pcp.producao_automatica"))
                    .rows.front()
                    .front()
                    .toInt64();
            if (agora != antes) parado.restart();
            antes = agora;
        }
    }

    // The pre-label a sent message or read is for, 0 when it names none.
    static qlonglong preEtiquetaDe(const LinhaSoak& linha, const QString& enviada) {
        if (linha.id == 2) return kPreEtiquetasAplipack + enviada.mid(3, 6).toLongLong();
        return enviada.mid(9, 10).toLongLong();
    }

    void relata(Connection& c) {
        const auto desfechos = test::desfechosPorPreEtiqueta(c);
        const auto semPreEtiqueta = test::falhasSemPreEtiqueta(c);
        std::printf(
            "soak: %d min, conveyor box every %d ms, bar-code read every %d ms, restart "
            "every %d s\n",
            minutos, intervalo, intervaloSerial, reinicio);
        for (const auto& l : linhas) {
            test::Contagem contagem;
            QStringList perdidas;
            for (qsizetype i = 0; i < l->enviadas.size(); ++i) {
                const QString& enviada = l->enviadas[i];
                const auto it = desfechos.find(preEtiquetaDe(*l, enviada));
                test::Desfecho d = it == desfechos.end() ? test::Desfecho{} : it->second;
                // A message refused before its pre-label was known is logged by its text.
                if (d.tipo() == test::Desfecho::Tipo::Perdida) {
                    const auto s = semPreEtiqueta.find(enviada);
                    if (s != semPreEtiqueta.end()) d.falhas = s->second;
                }
                contagem.soma(d);
                if (d.tipo() == test::Desfecho::Tipo::Perdida && perdidas.size() < 10)
                    perdidas << QStringLiteral("%1 (sent %2 s after the station started)")
                                    .arg(preEtiquetaDe(*l, enviada))
                                    .arg(l->momentos[i] / 1000.0, 0, 'f', 1);
            }
            const QString respondidas =
                l->id == 3 ? QString::number(l->respostas) : QStringLiteral("-");
            std::printf(
                "line %d %-9s: sent %lld, answered %s, %s; station memory %lld-%lld kB "
                "(last %lld kB)\n",
                l->id, l->nome.toLocal8Bit().constData(),
                static_cast<long long>(l->enviadas.size()), respondidas.toLocal8Bit().constData(),
                contagem.texto().toLocal8Bit().constData(), static_cast<long long>(l->memoriaMin),
                static_cast<long long>(l->memoriaMax), static_cast<long long>(l->memoriaUltima));
            if (!perdidas.isEmpty())
                std::printf("  lost: %s\n",
                            perdidas.join(QStringLiteral(", ")).toLocal8Bit().constData());
            EXPECT_EQ(contagem.perdidas, 0) << "line " << l->id << ": boxes lost";
            EXPECT_EQ(contagem.dobradas, 0) << "line " << l->id << ": boxes doubled";
            EXPECT_TRUE(l->estacao->rodando()) << "line " << l->id << ": the station ended\n"
                                               << l->estacao->saida().toStdString();
        }
        for (const QString& problema : test::conferencia(c)) {
            std::printf("%s\n", problema.toLocal8Bit().constData());
            ADD_FAILURE() << problema.toStdString();
        }
        std::fflush(stdout);
    }

    QTemporaryDir dir;
    int minutos = 1, intervalo = 1000, intervaloSerial = 1500, reinicio = 60;
    QList<int> linhasPedidas;
    quint16 portaAplipack = 0, portaTorfresma = 0;
    std::unique_ptr<QProcess> balanca;
    std::vector<std::unique_ptr<LinhaSoak>> linhas;
};

TEST_F(Soak, DISABLED_DemoSimulatorsAtFullSpeedLoseNoBox) {
    ASSERT_NO_FATAL_FAILURE(preparaBanco());
    for (const int id : linhasPedidas) ASSERT_NO_FATAL_FAILURE(iniciaLinha(id));
    carga();
    auto c = Connection::openSqlite(banco());
    relata(*c);
    for (auto& l : linhas) EXPECT_TRUE(l->estacao->para()) << "line " << l->id;
}

}  // namespace

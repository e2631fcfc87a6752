#pragma once
// A station window on the demonstration plant, with the temporary folder redirected so that the
// monitor files of each test can be counted, and fakes for the reading thread's seams.

#include "station/U_ProducaoAutomatizada.h"
#include "tests/support/Aguarda.h"
#include "tests/support/TestDatabase.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace orvex::test {

// Sends a key press to a widget, as the keyboard would.
void pressionaTecla(QWidget* widget, int tecla);

// Counts and gates shared by a test and the fakes its threads use.
struct EstadoFalso {
    std::atomic<int> fechamentos{0};
    std::atomic<int> preparacoes{0};
    std::atomic<int> caixasRecebidas{0};
    std::atomic<int> registrosTerminados{0};
    // The registration of a box waits while the gate is closed.
    std::mutex mutex;
    std::condition_variable mudou;
    bool portaAberta = true;
    bool registrando = false;

    void fechaPorta();
    void abrePorta();
    void aguardaPorta();
    bool aguardaRegistrando(int limiteMs);
};

// A channel fed through the window's "Torfresma" queue: each new text is one box; a text
// "ERRO:<message>" is a reading error without a box string.
class TCanalFalso : public TCanalLeitura {
public:
    // `abortaPreparacao`: the set-up fails as a device the operator was told about does;
    // `paraEstacao`: as a line that cannot run at all does (the station stops for good).
    explicit TCanalFalso(std::shared_ptr<EstadoFalso> estado, bool abortaPreparacao = false,
                         bool paraEstacao = false)
        : estado_(std::move(estado)),
          abortaPreparacao_(abortaPreparacao),
          paraEstacao_(paraEstacao) {}
    void abre(TContextoCanal& contexto) override;
    QString LeituraEsteira(TContextoCanal& contexto) override;
    void fecha() override;

private:
    std::shared_ptr<EstadoFalso> estado_;
    bool abortaPreparacao_;
    bool paraEstacao_;
};

// A registration driven by the box string's first word: "OK" registers (writing its log row, so a
// locked database makes it fail as unavailable), "FALHA" fails a check, "BANCO" raises a database
// error of the statement; every registration first passes the gate.
class TProcessoFalso : public TProcessoCaixa {
public:
    explicit TProcessoFalso(std::shared_ptr<EstadoFalso> estado) : estado_(std::move(estado)) {}
    void RegistraProducao(TThreadLeitura& thread) override;

private:
    std::shared_ptr<EstadoFalso> estado_;
};

class EstacaoTest : public ::testing::Test {
protected:
    EstacaoTest();
    ~EstacaoTest() override;

    // Creates and shows the window (modeless unless told), with the fakes installed.
    TF_ProducaoAutomatizada& abreJanela(bool autoDelete = false);
    void selecionaLinha(int idLinha);
    // Hands one text to the running thread's channel.
    void entregaCaixa(const QString& texto);
    int contaLogs(const QString& mensagem = QString());
    QStringList arquivosMonitor() const;
    // A log row of the station, created now unless a time is given.
    void insereLog(int id, int linha, const Value& preEtiqueta, const Value& mensagem,
                   const QDateTime& criacao = {});

    TestDatabase db{TestDatabase::Content::Demo};
    QTemporaryDir temp;
    QByteArray tmpAnterior;
    std::shared_ptr<EstadoFalso> estado = std::make_shared<EstadoFalso>();
    QPointer<TF_ProducaoAutomatizada> janela;
    std::unique_ptr<TF_ProducaoAutomatizada> dono;
};

}  // namespace orvex::test

#pragma once
// Label jobs: each job prints the labels of one label record on its own thread; once it has
// ended its object is freed by the next job's start (or by waitForRunningJobs), so callers never
// hold it and learn its end from the LabelJobState they share with it. Jobs that print straight to
// a port take the process-wide print lock for their whole run, so that two jobs never write to a
// printer port at once; jobs that use the spooler do not. A job reaches the screen and the
// operator's message window only through blocking calls to the user-interface thread, so the
// user-interface thread must never block waiting for one (LabelJobState::waitFor keeps its events
// running when called there).

#include "labels/Etiqueta.h"

#include <QString>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace orvex {

// The print lock, alone on its cache line.
class alignas(128) TFixCriticalSection : public std::mutex {};

// The one print lock of the process.
TFixCriticalSection& SecaoCriticaImpressao();

// What waiters of a job hold: it outlives the job, so nobody reads a freed job.
class LabelJobState {
public:
    // True once the job's body has ended, normally or by cancellation.
    bool processoTerminado() const;
    // Blocks until the job has ended or the time passed; true when it ended. On the
    // user-interface thread it keeps that thread's events running meanwhile.
    bool waitFor(std::chrono::milliseconds timeout) const;
    // Asks the job to stop; honoured before each label and during the confirmation pause.
    void Terminate();
    bool terminationRequested() const;
    // Labels that ended printed (or needed no printing); valid once ended.
    int etiquetasConcluidas() const;
    // The job ended before its last label (termination, missing layout, an error).
    bool cancelado() const;
    // Every label the job was asked for ended printed (or needed no printing); valid once ended.
    // False when a label could not be printed or the job ended early.
    bool todasConcluidas() const;
    // Why the last label did not print, as a networked printer said it ("impressora sem papel");
    // empty when it gave no reason.
    QString motivoFalha() const;

private:
    friend class TGeraEtiquetaTesteira;
    bool waitProcessingEvents(std::chrono::milliseconds timeout) const;
    // Returns false when the pause ended because termination was asked.
    bool pause(std::chrono::milliseconds duration) const;
    void finish(int concluded, int asked, bool cancelled);
    void defineMotivoFalha(const QString& motivo);

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool finished_ = false;
    bool terminate_ = false;
    bool cancelled_ = false;
    QString motivoFalha_;
    int concluded_ = 0;
    int asked_ = 0;
};

class TGeraEtiquetaTesteira;

// A layout header as the job reads it before choosing how to print.
struct LayoutHeader {
    double idLayout = 0;
    QString descricao;
    QString sql;
    Value ativo;
    bool novoLayout = false;
};

// The layout's header; nothing when the layout does not exist.
std::optional<LayoutHeader> cabecalhoLayout(const QString& databaseName, double idLayout);

// Thrown by a step to end the job before its remaining labels.
struct LabelJobCancelled {};

// Steps of a job beyond ZPL printing: checks, box numbers, lot-entry bookkeeping and classic
// layouts. Each runs on the job's thread; to end the job as a cancellation a step throws
// LabelJobCancelled.
struct LabelJobSteps {
    std::function<QString(TGeraEtiquetaTesteira&)> GeraNumeroCaixa;  // the next box number
    std::function<void(TGeraEtiquetaTesteira&)> ValidaEtiqueta;      // clears validouEtq
    std::function<void(TGeraEtiquetaTesteira&)> InsereLoteEntrada;
    std::function<void(TGeraEtiquetaTesteira&)> GravaLoteAbate;
    std::function<bool(TGeraEtiquetaTesteira&)> AlocaPrateleira;
    std::function<void(TGeraEtiquetaTesteira&, const QString& motivo)> DesfazLoteEntrada;
    std::function<bool(TGeraEtiquetaTesteira&, const LayoutHeader&)> ImprimeLayoutClassico;

    // The station's own steps.
    static LabelJobSteps defaults();
};

// Replaces the steps every new job takes (an empty member keeps its default).
void setLabelJobSteps(LabelJobSteps steps);

class TGeraEtiquetaTesteira : public QThread {
public:
    // Copies the record and starts the job at once. For internal labels (etqInterna) the
    // record's count travels on one label; otherwise the additional-parameter query is
    // dropped. The returned state tells when the job has ended.
    static std::shared_ptr<LabelJobState> CriarEtq(const TEtiqueta& etq, bool etqInterna);

    // Waits until every job started so far has ended and been freed; false on time-out. For
    // the library's unload, on the user-interface thread.
    static bool waitForRunningJobs(std::chrono::milliseconds timeout);

    ~TGeraEtiquetaTesteira() override;

    // Shows a message to the operator and waits until it is closed: the error sound plays.
    void mostraMensagem(const QString& texto, int tamanhoFonte);
    // Takes back what the job wrote for its current label, with the reason.
    void DesfazLoteEntrada(const QString& motivo);
    // Why the current label did not print, as its printer said it ("impressora sem papel").
    void defineMotivoFalha(const QString& motivo);

    bool validouEtq = false;
    bool etiquetaImpressa = false;
    bool Impressaodll = false;
    QString mensagemSincronizada;
    int tamanhoFonteMsg = 0;
    bool disparaSomErro = false;
    int quantidadeEtiquetasInternas = 0;
    TEtiqueta etiqueta;
    QString dataBaseNameThread;
    TLoteAbate loteAbate;

protected:
    void run() override;  // the job's body

private:
    TGeraEtiquetaTesteira(const TEtiqueta& etq, bool etqInterna);

    // The layouts of the labels sent for the current record, one entry per label: their use is
    // written with the record's printed mark.
    std::vector<double> layoutsUsados_;

    // True when every label was gone through; false when the job was asked to stop.
    bool Execute();
    void IniciaProcesso();
    void processaEtiqueta();
    void atualizaNumeroCaixa();
    void imprimeComSegundaVia();
    void registraSegundaVia();
    void desfazSegundaVia();
    void marcaSegundaVia(int valor);
    bool ImprimeEtiqueta(bool secundaria);
    bool imprimeLayoutZpl(const LayoutHeader& header);
    LayoutHeader leCabecalhoLayout(double idLayout);
    void confirmaPesagem();
    void registraEscritasImpressa(bool impressa);
    void atualizaTelaAposEtiqueta();

    // Runs a main-thread routine when the screen object it refreshes was given.
    void naTela(const void* reference, void (TGeraEtiquetaTesteira::*routine)());

    // Main-thread routines: each runs on the user-interface thread while the job waits.
    void IniciaBarraStatus();
    void IniciaBarraProgressao();
    void IncrementaBarraProgressao();
    void AtualizaBarraStatus();
    void ReabreRastreabilidade();
    void ReabreResumo();
    void ReabreBuscaPallet();
    void ReabreSaldoProducao();
    void MostraConfirmaPesagem();
    void EscondeConfirmaPesagem();
    void MostraMensagemSincronizada();

    std::shared_ptr<LabelJobState> state_;
    LabelJobSteps steps_;
    int concluded_ = 0;
};

}  // namespace orvex

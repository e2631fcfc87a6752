/*
 * Runs label jobs on their own threads, from the copy of the caller's record to the completion
 * state the caller waits on. CriarEtq builds a job, keeps it in a process-wide registry and starts
 * it; run takes the print lock when needed, and Execute passes the labels one at a time through
 * numbering, checks, bookkeeping, printing and screen refresh. Screen work is handed to the
 * user-interface thread, and the job blocks until it is done. LabelJobState, guarded by its own
 * mutex, is shared by job and waiters and carries termination requests one way and results the
 * other.
 */
#include "labels/U_GeraEtiquetaProducao.h"

#include "common/TextRules.h"
#include "database/Database.h"
#include "database/DatabaseUtilities.h"
#include "database/Query.h"
#include "labels/LabelParameters.h"
#include "labels/LabelText.h"
#include "labels/LayoutClassico.h"
#include "labels/LoteEntrada.h"
#include "labels/OperatorMessage.h"
#include "labels/U_EtiquetaZPL.h"
#include "labels/ValidaEtiqueta.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProgressBar>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTimer>
#include <QWidget>
#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>
#include <vector>

namespace orvex {

namespace {

using std::chrono::milliseconds;

// The pause that keeps the weighing confirmation on screen after each good label.
constexpr milliseconds confirmationPause{800};
// How often a waiter on the user-interface thread looks at a job it waits for.
constexpr milliseconds lookInterval{10};

// With no application object there is no other thread to hand work to, so the caller counts as the
// user-interface thread and routines run in place.
bool onUserInterfaceThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

// Runs the routine on the user-interface thread and waits for it; its exception comes back.
void runOnUserInterfaceThread(const std::function<void()>& routine) {
    // A blocking queued call to the thread that makes it would deadlock, so on the user-interface
    // thread the routine is called directly.
    if (onUserInterfaceThread()) {
        routine();
        return;
    }
    // An exception must not travel through Qt's event loop, so it is caught on the user-interface
    // thread, carried over in this variable and rethrown on the job's thread. Capturing locals by
    // reference works because the caller stays blocked until the lambda has returned.
    std::exception_ptr error;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
            try {
                routine();
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error) std::rethrow_exception(error);
}

// Screen refreshes whose failure does not concern the job: the job goes on, the cause is logged.
void ignoringErrors(const std::function<void()>& routine) {
    try {
        routine();
    } catch (const std::exception& error) {
        qWarning().noquote() << "Screen refresh of a label job failed:" << error.what();
    }
}

// Closes and opens the query so that it shows what the job has just written. A failure is only
// logged, which can leave the query closed.
void reopen(Query* query) {
    if (!query) return;
    ignoringErrors([query] {
        query->close();
        query->open();
    });
}

// Moves the query to the first row whose column equals the value, searching from row 0. When no
// row matches, the query stays where it was.
void locate(Query& query, const QString& column, const Value& value) {
    for (int row = 0; row < query.recordCount(); ++row)
        if (query.fieldAt(row, column) == value) {
            query.moveTo(row);
            return;
        }
}

// Reads the message as UTF-8, the encoding in which LabelPrintError stores its text, so accented
// letters survive.
QString errorText(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

// Guards configuredSteps, which setLabelJobSteps may replace while another thread is creating a
// job.
std::mutex stepsMutex;
LabelJobSteps configuredSteps;

// An empty std::function tests false, so a member that was not set takes the default and a set one
// is kept.
template <typename Step>
void keepOrDefault(Step& step, const Step& fallback) {
    if (!step) step = fallback;
}

// Gives a complete set of steps: the configured ones are copied under the lock, then the gaps are
// filled outside it. A new member of LabelJobSteps needs its line here and in defaults(), or
// calling it while empty throws std::bad_function_call.
LabelJobSteps currentSteps() {
    LabelJobSteps steps;
    {
        std::lock_guard lock(stepsMutex);
        steps = configuredSteps;
    }
    const LabelJobSteps fallback = LabelJobSteps::defaults();
    keepOrDefault(steps.GeraNumeroCaixa, fallback.GeraNumeroCaixa);
    keepOrDefault(steps.ValidaEtiqueta, fallback.ValidaEtiqueta);
    keepOrDefault(steps.InsereLoteEntrada, fallback.InsereLoteEntrada);
    keepOrDefault(steps.GravaLoteAbate, fallback.GravaLoteAbate);
    keepOrDefault(steps.AlocaPrateleira, fallback.AlocaPrateleira);
    keepOrDefault(steps.DesfazLoteEntrada, fallback.DesfazLoteEntrada);
    keepOrDefault(steps.ImprimeLayoutClassico, fallback.ImprimeLayoutClassico);
    return steps;
}

// Jobs started and not yet freed. It lives as long as the process: jobs still running when the
// process ends must not be joined from static destruction.
struct JobRegistry {
    std::mutex mutex;
    std::vector<std::unique_ptr<TGeraEtiquetaTesteira>> jobs;
};

JobRegistry& registry() {
    static auto* instance = new JobRegistry;
    return *instance;
}

}  // namespace

// ---- the print lock

TFixCriticalSection& SecaoCriticaImpressao() {
    static TFixCriticalSection lock;
    return lock;
}
// The alignment rounds the size up to a multiple of 128, so this holds as long as std::mutex fits
// in 128 bytes, and no neighbouring object can share the lock's line.
static_assert(sizeof(TFixCriticalSection) == 128);

// ---- completion

bool LabelJobState::processoTerminado() const {
    std::lock_guard lock(mutex_);
    return finished_;
}

// Chooses how to wait by thread. A plain wait on the user-interface thread would deadlock with a
// job that is itself blocked on a screen call to that thread, so there the events are kept
// running.
bool LabelJobState::waitFor(milliseconds timeout) const {
    if (onUserInterfaceThread()) return waitProcessingEvents(timeout);
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return finished_; });
}

// Checks the end of the job before the deadline, so a job that has already ended gives true even
// with a timeout of 0. Event handlers run inside this call, so the caller's code can be re-entered
// while it waits.
bool LabelJobState::waitProcessingEvents(milliseconds timeout) const {
    const QDeadlineTimer deadline(timeout);
    // A look every few milliseconds besides the wake-up the job posts when it ends: a wake-up
    // posted while this thread is inside a nested event loop may be taken by that loop.
    QTimer look;
    // WaitForMoreEvents sleeps until something arrives; the timer guarantees an event about every
    // 10 ms, without which the deadline might not be looked at in an idle application.
    look.start(lookInterval);
    while (!processoTerminado()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The condition variable is shared by waiters for the end and by the confirmation pause, so all
// are woken and each tests its own predicate again.
void LabelJobState::Terminate() {
    {
        std::lock_guard lock(mutex_);
        terminate_ = true;
    }
    changed_.notify_all();
}

bool LabelJobState::terminationRequested() const {
    std::lock_guard lock(mutex_);
    return terminate_;
}

int LabelJobState::etiquetasConcluidas() const {
    std::lock_guard lock(mutex_);
    return concluded_;
}

bool LabelJobState::cancelado() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

// A job can run to its end and still fail this test: with 3 labels asked and one refused by
// validation, concluded_ is 2, cancelled_ is false and the answer is false.
bool LabelJobState::todasConcluidas() const {
    std::lock_guard lock(mutex_);
    return finished_ && !cancelled_ && concluded_ >= asked_;
}

QString LabelJobState::motivoFalha() const {
    std::lock_guard lock(mutex_);
    return motivoFalha_;
}

void LabelJobState::defineMotivoFalha(const QString& motivo) {
    std::lock_guard lock(mutex_);
    motivoFalha_ = motivo;
}

// wait_for returns the predicate's value, so the negation gives true when the full time passed and
// false when termination was asked, also when it was asked before the pause began.
bool LabelJobState::pause(milliseconds duration) const {
    std::unique_lock lock(mutex_);
    return !changed_.wait_for(lock, duration, [this] { return terminate_; });
}

// Publishes the results together with finished_ under one lock, so a waiter that sees the end also
// sees the final counts.
void LabelJobState::finish(int concluded, int asked, bool cancelled) {
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
        concluded_ = concluded;
        asked_ = asked;
        cancelled_ = cancelled;
    }
    changed_.notify_all();
    // Wakes a waiter that keeps the user-interface thread's events running.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [] {}, Qt::QueuedConnection);
}

// ---- steps

LabelJobSteps LabelJobSteps::defaults() {
    LabelJobSteps steps;
    steps.GeraNumeroCaixa = orvex::GeraNumeroCaixa;
    steps.ValidaEtiqueta = orvex::ValidaEtiqueta;
    steps.InsereLoteEntrada = orvex::InsereLoteEntrada;
    steps.GravaLoteAbate = orvex::GravaLoteAbate;
    steps.AlocaPrateleira = orvex::AlocaPrateleira;
    steps.DesfazLoteEntrada = orvex::DesfazLoteEntrada;
    steps.ImprimeLayoutClassico = orvex::ImprimeLayoutClassico;
    return steps;
}

// Jobs copy the steps when they are constructed, so a replacement affects later jobs and leaves
// those already created as they are.
void setLabelJobSteps(LabelJobSteps steps) {
    std::lock_guard lock(stepsMutex);
    configuredSteps = std::move(steps);
}

// ---- the job

std::shared_ptr<LabelJobState> TGeraEtiquetaTesteira::CriarEtq(const TEtiqueta& etq,
                                                               bool etqInterna) {
    // The state is taken before the job moves into the registry. The reference stays valid after
    // the move, because the vector holds pointers and the job object itself does not change
    // address.
    std::unique_ptr<TGeraEtiquetaTesteira> job(new TGeraEtiquetaTesteira(etq, etqInterna));
    std::shared_ptr<LabelJobState> state = job->state_;
    TGeraEtiquetaTesteira& started = *job;
    std::vector<std::unique_ptr<TGeraEtiquetaTesteira>> ended;
    {
        JobRegistry& jobs = registry();
        std::lock_guard lock(jobs.mutex);
        // Jobs that have ended are freed here, outside the lock.
        auto running = std::stable_partition(jobs.jobs.begin(), jobs.jobs.end(), [](const auto& j) {
            return !j->state_->processoTerminado();
        });
        std::move(running, jobs.jobs.end(), std::back_inserter(ended));
        jobs.jobs.erase(running, jobs.jobs.end());
        jobs.jobs.push_back(std::move(job));
    }
    // Starting after the lock is released is possible because a job that has not run is not yet
    // finished, so another CriarEtq call leaves it in the registry.
    started.start();
    return state;
}

// All jobs share one deadline: with 5000 ms, if the first takes 3000 ms the next has 2000 ms left.
// On a time-out nothing is removed from the registry. The states are copied first so that the
// registry lock is not held while waiting.
bool TGeraEtiquetaTesteira::waitForRunningJobs(milliseconds timeout) {
    const QDeadlineTimer deadline(timeout);
    std::vector<std::shared_ptr<LabelJobState>> states;
    JobRegistry& jobs = registry();
    {
        std::lock_guard lock(jobs.mutex);
        for (const auto& job : jobs.jobs) states.push_back(job->state_);
    }
    for (const auto& state : states)
        if (!state->waitFor(milliseconds(std::max<qint64>(0, deadline.remainingTime()))))
            return false;
    std::vector<std::unique_ptr<TGeraEtiquetaTesteira>> ended;
    {
        std::lock_guard lock(jobs.mutex);
        std::swap(ended, jobs.jobs);
    }
    return true;
}

// Turns the caller's record into the job's own copy. For an internal label asked 12 times,
// quantidadeEtiquetasInternas becomes 12 and qtdEtiquetas 1, so the loop runs once and the 12
// reaches the layout as a parameter. Otherwise quantidadeEtiquetasInternas stays 0.
TGeraEtiquetaTesteira::TGeraEtiquetaTesteira(const TEtiqueta& etq, bool etqInterna)
    : etiqueta(etq), state_(std::make_shared<LabelJobState>()), steps_(currentSteps()) {
    if (etqInterna) {
        // One internal label carries the count the caller asked for.
        etiqueta.etiquetaInterna = true;
        quantidadeEtiquetasInternas = etiqueta.qtdEtiquetas;
        etiqueta.qtdEtiquetas = 1;
    } else {
        etiqueta.Q_ParametrosAdicionais = nullptr;
        etiqueta.atualizarQuantidadeEtiquetasInternasImpressas = false;
        etiqueta.etiquetaInterna = false;
    }
    // A name left empty after trimming falls back to "data_base"; the job's queries and its
    // closing transaction are opened under this name.
    dataBaseNameThread = trimControl(etiqueta.dataBaseName);
    if (dataBaseNameThread.isEmpty()) dataBaseNameThread = QStringLiteral("data_base");
}

// The body has ended by the time a job is freed; only the thread's own exit may remain.
TGeraEtiquetaTesteira::~TGeraEtiquetaTesteira() {
    wait();
}

// No exception may leave a thread's body, so every kind is caught here and turned into a cancelled
// state. The deferred lock is taken only for port printing and is released when the function
// returns, after the state has been finished.
void TGeraEtiquetaTesteira::run() {
    std::unique_lock printLock(SecaoCriticaImpressao(), std::defer_lock);
    if (!etiqueta.usaSpoolImpressora) printLock.lock();
    bool completed = false;
    try {
        completed = Execute();
    } catch (const LabelJobCancelled&) {
    } catch (const std::exception& error) {
        qWarning().noquote() << "Label job ended by an error:" << errorText(error);
    } catch (...) {
        qWarning() << "Label job ended by an unknown error";
    }
    etiqueta.listaLoteAbate.reset();
    // A job that failed before it counted its labels was still asked for one at least.
    state_->finish(concluded_, std::max(1, etiqueta.qtdEtiquetas), !completed);
}

// Termination is looked at before each label, so a request that arrives during the last one no
// longer changes the result. A label that merely fails to print does not stop the loop; only an
// exception or a termination request does.
bool TGeraEtiquetaTesteira::Execute() {
    IniciaProcesso();
    const int total = etiqueta.qtdEtiquetas;
    for (int i = 0; i < total; ++i) {
        if (state_->terminationRequested()) return false;
        processaEtiqueta();
    }
    return true;
}

// The count is raised to at least 1 before the progress bar is set up, because a QProgressBar
// whose range is 0 to 0 shows a busy indicator instead of progress.
void TGeraEtiquetaTesteira::IniciaProcesso() {
    etiqueta.iteracaoEtiquetas = 0;
    naTela(etiqueta.BarraStatus, &TGeraEtiquetaTesteira::IniciaBarraStatus);
    if (etiqueta.qtdEtiquetas <= 0) etiqueta.qtdEtiquetas = 1;
    naTela(etiqueta.BarraProgressao, &TGeraEtiquetaTesteira::IniciaBarraProgressao);
}

// Takes one label through its steps in a fixed order: the box number comes first because later
// steps use it, and validation decides whether lot entry, shelf and printing happen. validouEtq is
// set true beforehand since the validation step can only clear it. GravaLoteAbate depends on its
// own setting alone.
void TGeraEtiquetaTesteira::processaEtiqueta() {
    // What was sent is recorded even when the label ends by an error.
    auto escritas = qScopeGuard([this] { registraEscritasImpressa(false); });
    ++etiqueta.iteracaoEtiquetas;
    atualizaNumeroCaixa();
    validouEtq = true;
    if (etiqueta.validaTesteira) steps_.ValidaEtiqueta(*this);
    if (validouEtq && etiqueta.geraLoteEntrada) {
        etiqueta.producao = 1;
        steps_.InsereLoteEntrada(*this);
    }
    if (etiqueta.atualizaLoteAbate == 1) steps_.GravaLoteAbate(*this);
    if (validouEtq && etiqueta.atualizaPrateleira) steps_.AlocaPrateleira(*this);
    if (validouEtq && etiqueta.imprimeTesteira) imprimeComSegundaVia();
    atualizaTelaAposEtiqueta();
    // A label counts when it passed validation and was either printed or not meant to be printed.
    // With imprimeTesteira off, a valid label counts without touching the printer.
    etiqueta.retornoValidacaoTesteira =
        validouEtq && (etiquetaImpressa || !etiqueta.imprimeTesteira);
    if (etiqueta.retornoValidacaoTesteira) ++concluded_;
    // The guard is released before the regular call, so the writes for this label are made once,
    // with the real outcome instead of false.
    escritas.dismiss();
    registraEscritasImpressa(etiqueta.retornoValidacaoTesteira);
    if (etiqueta.retornoValidacaoTesteira) confirmaPesagem();
}

// The caller's box number serves the first label only; "ISENTO" (exempt) serves them all.
void TGeraEtiquetaTesteira::atualizaNumeroCaixa() {
    if (etiqueta.numeroCaixa.toUpper() == u"ISENTO") return;
    if (etiqueta.numeroCaixa.isEmpty() || etiqueta.iteracaoEtiquetas > 1)
        etiqueta.numeroCaixa = steps_.GeraNumeroCaixa(*this);
}

// The second-copy mark is set before printing and set back to 0 when either layout fails or the
// job is cancelled on the way. The secondary layout is tried only after the main one succeeded.
void TGeraEtiquetaTesteira::imprimeComSegundaVia() {
    if (etiqueta.seta2ViaImpressa) registraSegundaVia();
    bool printed = false;
    try {
        printed = ImprimeEtiqueta(false) && ImprimeEtiqueta(true);
    } catch (const LabelJobCancelled&) {
        desfazSegundaVia();
        throw;
    }
    if (!printed) desfazSegundaVia();
}

void TGeraEtiquetaTesteira::registraSegundaVia() {
    marcaSegundaVia(1);
    Query q(dataBaseNameThread);
    q.setSql(QStringLiteral(
        "INSERT INTO ORVEX_PCP.SEGUNDA_VIA (ID_LOTE_ENTRADA, ID_MOTIVO_SEGUNDA_VIA, ESTACAO) "
        "VALUES (:ID_LOTE_ENTRADA, :ID_MOTIVO_SEGUNDA_VIA, :ESTACAO)"));
    q.param(QStringLiteral("ID_LOTE_ENTRADA")) =
        valueOfType(etiqueta.idLoteEntrada, TFieldType::ftFloat);
    q.param(QStringLiteral("ID_MOTIVO_SEGUNDA_VIA")) =
        valueOfType(etiqueta.idMotivoSegundaVia, TFieldType::ftFloat);
    q.param(QStringLiteral("ESTACAO")) = etiqueta.nomeTerminal;
    q.execSql();
}

void TGeraEtiquetaTesteira::desfazSegundaVia() {
    if (etiqueta.seta2ViaImpressa) marcaSegundaVia(0);
}

void TGeraEtiquetaTesteira::marcaSegundaVia(int valor) {
    Query q(dataBaseNameThread);
    q.setSql(
        QStringLiteral("UPDATE ORVEX_PCP.LOTE_ENTRADA SET SEGUNDA_VIA = :SEGUNDA_VIA WHERE "
                       "NUMERO_CAIXA = :NUMERO_CAIXA"));
    q.param(QStringLiteral("SEGUNDA_VIA")) = valor;
    q.param(QStringLiteral("NUMERO_CAIXA")) = etiqueta.numeroCaixa;
    q.execSql();
}

// Prints the main or the secondary layout and leaves the result in etiquetaImpressa. When no
// secondary layout is set (an identifier that truncates to 0 or less), it returns true without
// touching that member, so the main layout's result stands. When both are printed, the secondary's
// result is the final one.
bool TGeraEtiquetaTesteira::ImprimeEtiqueta(bool secundaria) {
    const bool wantsSecondary = std::trunc(etiqueta.idLayoutImpressaoSecundaria) > 0;
    if (secundaria && !wantsSecondary) return true;
    const double idLayout =
        secundaria ? etiqueta.idLayoutImpressaoSecundaria : etiqueta.idLayoutImpressao;
    const LayoutHeader header = leCabecalhoLayout(idLayout);
    etiquetaImpressa =
        header.novoLayout ? imprimeLayoutZpl(header) : steps_.ImprimeLayoutClassico(*this, header);
    return etiquetaImpressa;
}

// A null NOVO_LAYOUT is read as 0, which selects classic printing; only the value 1 selects ZPL.
std::optional<LayoutHeader> cabecalhoLayout(const QString& databaseName, double idLayout) {
    Query q(databaseName);
    q.setSql(QStringLiteral(
        "SELECT L.ID_LAYOUT_EXP, L.DESCRICAO, L.PREFIXO, L.EXTENSAO, L.TIPO, L.ID_IDIOMA, L.SQL, "
        "L.ATIVO, NVL(L.NOVO_LAYOUT, 0) NOVO_LAYOUT FROM ORVEX_VEN.LAYOUT_EXP L WHERE "
        "L.ID_LAYOUT_EXP = :ID_LAYOUT"));
    q.param(QStringLiteral("ID_LAYOUT")) = idLayout;
    q.open();
    if (q.eof()) return std::nullopt;
    return LayoutHeader{idLayout, q.field(QStringLiteral("DESCRICAO")).toString(),
                        q.field(QStringLiteral("SQL")).toString(), q.field(QStringLiteral("ATIVO")),
                        q.field(QStringLiteral("NOVO_LAYOUT")).toInt() == 1};
}

// The layout's header; a layout that does not exist cancels the job.
LayoutHeader TGeraEtiquetaTesteira::leCabecalhoLayout(double idLayout) {
    std::optional<LayoutHeader> header = cabecalhoLayout(dataBaseNameThread, idLayout);
    if (!header) {
        mostraMensagem(QStringLiteral("Verifique a existência do Layout Informado(%1)!")
                           .arg(labeltext::shortestDecimal(idLayout)),
                       20);
        throw LabelJobCancelled{};
    }
    return *header;
}

// Problems become an operator message and a false result, so the job continues with its next
// label. LabelJobCancelled does not derive from std::exception and would pass through these
// handlers.
bool TGeraEtiquetaTesteira::imprimeLayoutZpl(const LayoutHeader& header) {
    try {
        const TParametrosEtiquetaList parametros =
            labelParameters(header.sql, etiqueta, quantidadeEtiquetasInternas);
        // The callback runs once per label sent, so a query with 3 rows adds the layout three
        // times. The empty resolution means the station's own printer resolution is used.
        return ImprimeLayoutZPL(parametros, etiqueta.portaImpressora, etiqueta.sqlFixaImpressao, {},
                                header.idLayout,
                                [this, id = header.idLayout] { layoutsUsados_.push_back(id); });
    } catch (const PrinterNotReady& error) {
        defineMotivoFalha(error.condition());
        mostraMensagem(errorText(error), 20);
        return false;
    } catch (const std::exception& error) {
        mostraMensagem(errorText(error), 20);
        return false;
    }
}

void TGeraEtiquetaTesteira::atualizaTelaAposEtiqueta() {
    naTela(etiqueta.BarraProgressao, &TGeraEtiquetaTesteira::IncrementaBarraProgressao);
    naTela(etiqueta.BarraStatus, &TGeraEtiquetaTesteira::AtualizaBarraStatus);
    naTela(etiqueta.Q_Rastreabilidade, &TGeraEtiquetaTesteira::ReabreRastreabilidade);
    naTela(etiqueta.Q_Resumo, &TGeraEtiquetaTesteira::ReabreResumo);
    naTela(etiqueta.Q_BuscaPallet, &TGeraEtiquetaTesteira::ReabreBuscaPallet);
    naTela(etiqueta.Q_SaldoProducao, &TGeraEtiquetaTesteira::ReabreSaldoProducao);
}

// What the record's labels leave once sent: the use of their layouts and, for a label printed,
// its mark (`impressa`). One declared transaction, sent at its end (one round trip on a server),
// held across no printing and no wait for the screen. Bookkeeping: a failure is told, and takes no
// label back.
void TGeraEtiquetaTesteira::registraEscritasImpressa(bool impressa) {
    // Emptying the list while reading it keeps one label's layouts from being written again with
    // the next label's.
    const std::vector<double> usados = std::exchange(layoutsUsados_, {});
    const bool marca = impressa && etiqueta.aoImprimir;
    if (usados.empty() && !marca) return;
    // This function also runs from the scope guard while another exception may be unwinding; one
    // escaping from there would end the process, so failures are logged here.
    try {
        Transaction escritas(Database::connectionNamed(dataBaseNameThread), WriteLock::Declared);
        for (const double idLayout : usados)
            SetaDataUtilizacaoLayout(QStringLiteral("Data_Base"), idLayout);
        if (marca) etiqueta.aoImprimir();
        escritas.commit();
    } catch (const std::exception& e) {
        qWarning().noquote() << "A printed label could not be recorded:" << e.what();
    }
}

// The confirmation pause holds the print lock too: port-printed labels leave the station at
// most one per pause. A termination request ends it early.
void TGeraEtiquetaTesteira::confirmaPesagem() {
    naTela(etiqueta.pnlConfirmaPesagem, &TGeraEtiquetaTesteira::MostraConfirmaPesagem);
    state_->pause(confirmationPause);
    naTela(etiqueta.pnlConfirmaPesagem, &TGeraEtiquetaTesteira::EscondeConfirmaPesagem);
}

// The text is passed through members written on the job's thread and read on the user-interface
// thread. No lock is needed, because the job is blocked from the moment the call is posted until
// the window has closed.
void TGeraEtiquetaTesteira::mostraMensagem(const QString& texto, int tamanhoFonte) {
    mensagemSincronizada = texto;
    tamanhoFonteMsg = tamanhoFonte;
    disparaSomErro = true;
    runOnUserInterfaceThread([this] { MostraMensagemSincronizada(); });
}

void TGeraEtiquetaTesteira::defineMotivoFalha(const QString& motivo) {
    state_->defineMotivoFalha(motivo);
}

void TGeraEtiquetaTesteira::DesfazLoteEntrada(const QString& motivo) {
    steps_.DesfazLoteEntrada(*this, motivo);
}

// The pointer is only compared with null on the job's thread; the screen object itself is touched
// inside the routine, on the user-interface thread.
void TGeraEtiquetaTesteira::naTela(const void* reference,
                                   void (TGeraEtiquetaTesteira::*routine)()) {
    if (!reference) return;
    runOnUserInterfaceThread([this, routine] { (this->*routine)(); });
}

// ---- main-thread routines

void TGeraEtiquetaTesteira::IniciaBarraStatus() {
    if (QStatusBar* bar = etiqueta.BarraStatus)
        bar->showMessage(QStringLiteral("Etiquetas : 1 de %1").arg(etiqueta.qtdEtiquetas));
}

void TGeraEtiquetaTesteira::IniciaBarraProgressao() {
    if (QProgressBar* gauge = etiqueta.BarraProgressao) {
        gauge->setMaximum(etiqueta.qtdEtiquetas);
        gauge->setValue(0);
    }
}

void TGeraEtiquetaTesteira::IncrementaBarraProgressao() {
    if (QProgressBar* gauge = etiqueta.BarraProgressao) gauge->setValue(gauge->value() + 1);
}

void TGeraEtiquetaTesteira::AtualizaBarraStatus() {
    if (QStatusBar* bar = etiqueta.BarraStatus)
        bar->showMessage(QStringLiteral("Etiquetas Impressas: %1 de %2")
                             .arg(etiqueta.iteracaoEtiquetas)
                             .arg(etiqueta.qtdEtiquetas));
}

void TGeraEtiquetaTesteira::ReabreRastreabilidade() {
    reopen(etiqueta.Q_Rastreabilidade);
}

void TGeraEtiquetaTesteira::ReabreResumo() {
    reopen(etiqueta.Q_Resumo);
}

// A failure to open is shown to the operator, unlike the other refreshes; a failure to close goes
// only to the log.
void TGeraEtiquetaTesteira::ReabreBuscaPallet() {
    Query* query = etiqueta.Q_BuscaPallet;
    if (!query) return;
    ignoringErrors([query] {
        query->close();
        try {
            query->open();
        } catch (const std::exception&) {
            showOperatorMessage(QStringLiteral("Problemas com a impressão da Etiqueta Pallet!"), 20,
                                true);
        }
    });
}

// Reopening loses the current row, so the product under the cursor is remembered and looked up
// again afterwards. At the end of the rows there is no field to read, and a null value is kept
// instead. A query that comes back empty is left closed.
void TGeraEtiquetaTesteira::ReabreSaldoProducao() {
    Query* query = etiqueta.Q_SaldoProducao;
    if (!query) return;
    ignoringErrors([query] {
        const QString column = QStringLiteral("CODIGO_PRODUTO");
        const Value produto = query->eof() ? Value() : query->field(column);
        query->close();
        query->open();
        if (query->isEmpty())
            query->close();
        else
            locate(*query, column, produto);
    });
}

void TGeraEtiquetaTesteira::MostraConfirmaPesagem() {
    if (QWidget* panel = etiqueta.pnlConfirmaPesagem)
        ignoringErrors([panel] {
            panel->setVisible(true);
            // Draws the panel at once; a change of visibility alone would wait for the event loop
            // to get round to painting.
            panel->repaint();
        });
}

void TGeraEtiquetaTesteira::EscondeConfirmaPesagem() {
    if (QWidget* panel = etiqueta.pnlConfirmaPesagem)
        ignoringErrors([panel] { panel->setVisible(false); });
}

void TGeraEtiquetaTesteira::MostraMensagemSincronizada() {
    showOperatorMessage(mensagemSincronizada, tamanhoFonteMsg, disparaSomErro);
}

}  // namespace orvex

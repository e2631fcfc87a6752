#include "station/U_ThreadLeitura.h"

#include "common/LibraryGlobals.h"
#include "database/Connection.h"
#include "database/DatabaseError.h"
#include "database/DatabaseUtilities.h"
#include "peripherals/Rotinas.h"
#include "peripherals/TextRoutines.h"
#include "registration/MensagensEstacao.h"
#include "registration/PassosCaixa.h"
#include "station/RunSupervisor.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QMetaObject>

namespace orvex {

namespace {

// Probes of an unavailable database: the first at once, then after 1 s, doubling up to 30 s.
constexpr std::chrono::milliseconds kPrimeiraEspera{1000};
constexpr std::chrono::milliseconds kMaiorEspera{30000};

Value textoOuNulo(const QString& texto) {
    return texto.isEmpty() ? Value::null() : Value(texto);
}

QString descricaoDoRegistro(const TRegistroFalha& r) {
    return (r.string_plc.isEmpty() ? QStringLiteral("(sem leitura)") : r.string_plc) +
           QStringLiteral(" | ") + r.mensagem_erro;
}

}  // namespace

// The thread's side of what a channel may use of the run.
class TThreadLeitura::Contexto : public TContextoCanal {
public:
    explicit Contexto(TThreadLeitura& thread) : t_(thread) {}

    const TLinhaDaExecucao& linha() const override { return t_.linha_; }
    TEstadoLeitura& estado() override { return t_; }
    TConsultasLeitura& consultas() override { return t_.consultas; }
    TTrocaDados& troca() override { return t_.supervisor_.troca(); }
    TRegistrosPendentes& pendentes() override { return t_.supervisor_.pendentes(); }
    TMonitorEsteira& monitor() override { return t_.monitor_; }
    const std::atomic<bool>& pedidoTermino() const override { return t_.terminado_; }
    void Sincronizar() override { t_.Sincronizar(); }
    void Aguardando() override { t_.Aguardando(); }
    void GravaRegistro(const TRegistroFalha& registro) override { t_.GravaRegistro(registro); }

private:
    TThreadLeitura& t_;
};

void TProcessoCaixa::RegistraProducao(TThreadLeitura&) {}
void TProcessoCaixa::RespondeFalha(TThreadLeitura&, const QString&) {}
void TProcessoCaixa::ConcluiExecucao(TThreadLeitura&) {}

void TProcessoCaixa::ReportaErroCaixa(TThreadLeitura& thread) {
    thread.GravaProducaoAutomatica(thread.vERRO);
    thread.Aguardando();
    thread.ExecutaBotaoAtualizar();
}

TThreadLeitura::TThreadLeitura(RunSupervisor& supervisor, QLineEdit* AEdit,
                               std::unique_ptr<TCanalLeitura> canal,
                               std::unique_ptr<TProcessoCaixa> processo)
    : supervisor_(supervisor),
      FEdit(AEdit),
      linha_(supervisor.linhaDaExecucao()),
      contexto_(std::make_unique<Contexto>(*this)),
      canal_(canal ? std::move(canal) : std::make_unique<TCanalSemDispositivo>()),
      processo_(processo ? std::move(processo) : std::make_unique<TProcessoCaixa>()) {
    setObjectName(QStringLiteral("ThreadLeitura"));
    vEsteira = linha_.linha[QStringLiteral("FORNECEDOR_ESTEIRA_AUTOMAT")].toString();
    vImprimiEtiquetaErro = linha_.linha[QStringLiteral("imprime_etiqueta_erro")].toInt();
    CriaConsultas();
    supervisor_.dispositivos().executaComJanela([this] { canal_->abre(*contexto_); });
    execucao_ = supervisor_.troca().registraExecucao();
}

TThreadLeitura::~TThreadLeitura() {
    // The owner deletes a thread only after its run ended; this guards against misuse.
    SolicitaTermino();
    wait();
    supervisor_.troca().encerraExecucao(execucao_);
    // The channel's devices live on the device thread, which may be deleting one of them right
    // now: the channel lets them go from that thread, never looking at them from this one.
    supervisor_.dispositivos().executa([this] { canal_.reset(); });
}

void TThreadLeitura::SolicitaTermino() {
    terminado_.store(true);
    requestInterruption();
    supervisor_.troca().acordaTodos();
}

void TThreadLeitura::LimpaVariaveis() {
    // The scale's last packet belongs to the box that was weighed. Scans waiting in the reader's
    // queue are the next boxes: they stay.
    supervisor_.troca().gravaBalancaSerial(QString());
    vERRO.clear();
    for (QString* campo : {&FCodigoProduto, &FNumeroCaixa, &FTemperatura, &FTipoLinha, &FPecas,
                           &FPeso, &FPesoUN, &FSequencialProduto, &FRetorno, &numero_op})
        campo->clear();
    layout_padrao = true;
    data_producao = Value::null();
    data_Validade = Value::null();
    data_abate = Value::null();
    vIdLoteEntrada = 0;
    vPesoPadraoReal = 0;
    vIdProcesso = 0;
}

void TThreadLeitura::CriaConsultas() {
    consultas.copiaDe(supervisor_.modelosConsultas());
}

void TThreadLeitura::LimpaReferencias() {
    consultas.fechaTodas();
}

void TThreadLeitura::Para() {
    paradaEstacao_.store(true);
    pesagemAtiva = false;
    SolicitaTermino();
}

// Boxes still queued when the station stops are not kept for a later start, when a scan would be
// weighed with whatever lies on the scale then: they are refused while their conveyors are still
// connected, and their rows are written now when the database takes them.
void TThreadLeitura::RecusaFilaNaParada() {
    TTrocaDados& troca = supervisor_.troca();
    for (const TMensagemRecusada& r : troca.recusaPendentes(mensagens::RecusaEstacaoParada))
        TTrocaDados::avisaRecusa(r);
    std::deque<TMensagemRecusada> recusas;
    std::size_t naoGuardadas = 0;
    troca.altera(
        [&](TTrocaDados::Estado& e) { TTrocaDados::retiraRecusas(e, recusas, naoGuardadas); });
    registraRecusas(*contexto_, recusas, naoGuardadas);
    GravaPendentes();
}

void TThreadLeitura::DesconectarThread() {
    pesagemAtiva = false;
    FechaDispositivos();
}

// The channel's device calls run on the device thread, where its devices live.
void TThreadLeitura::FechaDispositivos() {
    supervisor_.dispositivos().executa([this] { canal_->fecha(); });
}

void TThreadLeitura::sinalizaAgora(SinalEstacao sinal) {
    supervisor_.dispositivos().executa([this, sinal] { canal_->sinaliza(sinal); });
}

void TThreadLeitura::EntregaConexoes(TConexoesMantidas& destino) {
    supervisor_.dispositivos().executa([this, &destino] { canal_->EntregaConexoes(destino); });
}

bool TThreadLeitura::aguardaTroca(const std::function<bool(TTrocaDados::Estado&)>& pronto,
                                  TTrocaDados::Relogio::time_point limite) {
    return contexto_->aguardaTroca(pronto, limite);
}

bool TThreadLeitura::RespondeEsteira(const QString& resposta) {
    return canal_->RespondeEsteira(*contexto_, resposta);
}

void TThreadLeitura::enfileira(std::function<void()> chamada) {
    QMetaObject::invokeMethod(&supervisor_, std::move(chamada), Qt::QueuedConnection);
}

// The channel's peer hears of the run's state from the device thread, where the channel's links
// live, in the order the run told it.
void TThreadLeitura::sinalizaEnfileirado(SinalEstacao sinal) {
    TCanalLeitura* canal = canal_.get();
    supervisor_.dispositivos().enfileira([canal, sinal] { canal->sinaliza(sinal); });
}

void TThreadLeitura::MostraStatus(const QString& texto) {
    monitor_.registraStatus(texto);
    supervisor_.stationState().setStatus(texto);
    QLineEdit* edit = FEdit;
    if (edit)
        QMetaObject::invokeMethod(
            edit, [edit, texto] { edit->setText(texto); }, Qt::QueuedConnection);
}

// The status texts differ by the kind of conveyor the line has.
void TThreadLeitura::MostraStatusDaEsteira(const QString& aplipack, const QString& asuan,
                                           const QString& outras) {
    switch (esteira()) {
        case TipoEsteira::Aplipack:
            MostraStatus(aplipack);
            break;
        case TipoEsteira::Asuan:
            MostraStatus(asuan);
            break;
        default:
            MostraStatus(outras);
    }
}

void TThreadLeitura::Aguardando() {
    sinalizaEnfileirado(SinalEstacao::Pronto);
    MostraStatusDaEsteira(QStringLiteral("ERP Disponível - Aguardando Retorno Server Aplipack..."),
                          QStringLiteral("ERP Disponível - Aguardando Retorno..."),
                          QStringLiteral("ERP Disponível - Aguardando..."));
}

void TThreadLeitura::Sincronizar() {
    sinalizaEnfileirado(SinalEstacao::Processando);
    MostraStatusDaEsteira(QStringLiteral("Executando Processo..."),
                          QStringLiteral("Processando Retorno..."),
                          QStringLiteral("Lendo Peso..."));
}

void TThreadLeitura::Impressao() {
    sinalizaEnfileirado(SinalEstacao::EtiquetaImpressa);
}

void TThreadLeitura::ExecutaBotaoAtualizar() {
    RunSupervisor* supervisor = &supervisor_;
    enfileira([supervisor] { emit supervisor->atualizaGrade(); });
}

// Whether the run waits for the database; the supervisor hears of every change. True when it
// changed.
bool TThreadLeitura::defineAguardandoBanco(bool aguardando) {
    if (aguardandoBanco_.exchange(aguardando) == aguardando) return false;
    // No conveyor box waits in the dark meanwhile: each is answered at once.
    supervisor_.troca().defineBancoIndisponivel(aguardando);
    RunSupervisor* supervisor = &supervisor_;
    const std::uint64_t execucao = execucao_;
    enfileira([supervisor, execucao, aguardando] {
        supervisor->bancoIndisponivel(execucao, aguardando);
    });
    return true;
}

void TThreadLeitura::GravaProducaoAutomatica(const QString& mensagem) {
    GravaRegistro(RegistroDaCaixa(mensagem));
}

TRegistroFalha TThreadLeitura::RegistroDaCaixa(const QString& mensagem) const {
    TRegistroFalha r;
    r.string_plc = FRetorno;
    r.mensagem_erro = mensagem;
    r.id_pre_etiqueta = caixa::numeroPreEtiqueta(FNumeroCaixa);
    r.id_linha_producao = vLinhaProducao;
    r.id_lote_entrada = vIdLoteEntrada;
    r.data_producao = data_producao.isVoid() ? Value::null() : data_producao;
    r.id_tabela_pcp = numero_op;
    return r;
}

void TThreadLeitura::GravaRegistro(const TRegistroFalha& r) {
    Query& aux = consultas.Q_Aux;
    Query& insere = consultas.Q_InsereProducao_Automatica;
    // A log row of its own: other stations' boxes go on meanwhile.
    Transaction transacao(insere.connection(), WriteLock::Declared);
    aux.setSql(sql::ProximoIdProducaoAutomatica);
    aux.open();
    const Value id = aux.field(QStringLiteral("id_producao_automatica"));
    aux.close();
    const int linha = LinhaDoRegistro(TAcessoBanco(insere.connection()), r.id_linha_producao,
                                      r.id_pre_etiqueta, linha_.idLinha);

    insere.param(QStringLiteral("id_producao_automatica")) = id;
    insere.param(QStringLiteral("id_linha_producao")) = linha != 0 ? Value(linha) : Value::null();
    insere.param(QStringLiteral("string_plc")) = r.string_plc;
    insere.param(QStringLiteral("mensagem_erro")) = r.mensagem_erro;
    insere.param(QStringLiteral("id_pre_etiqueta")) = r.id_pre_etiqueta;
    insere.param(QStringLiteral("id_lote_entrada")) =
        r.id_lote_entrada > 0 ? Value(r.id_lote_entrada) : Value::null();
    insere.param(QStringLiteral("data_producao")) = r.data_producao;
    insere.param(QStringLiteral("id_tabela_pcp")) = textoOuNulo(r.id_tabela_pcp);
    insere.execSql();
    transacao.commit();
}

QString TThreadLeitura::arquivoMonitor() const {
    std::lock_guard lock(arquivoMutex_);
    return arquivoMonitor_;
}

void TThreadLeitura::run() {
    Aguardando();
    FStringAnterior.clear();
    try {
        // A run that replaces another waits until the one before has finished its box in hand.
        if (!supervisor_.troca().aguardaVez(execucao_, terminado_))
            monitor_.registraStatus(QStringLiteral("Encerrada antes de receber caixas"));
        while (!Terminated()) {
            // Rows of boxes that failed while the database was unavailable are written before
            // the next box is taken.
            if (!supervisor_.pendentes().vazio() && !AguardaBanco()) break;
            ExecutaTurnoComBanco();
        }
    } catch (const std::exception& e) {
        TrataErroExecucao(QString::fromUtf8(e.what()));
    } catch (...) {
        TrataErroExecucao(QStringLiteral("erro desconhecido"));
    }
    // A run that ends while it waits for the database leaves the next run's boxes to it.
    if (AguardandoBanco()) supervisor_.troca().defineBancoIndisponivel(false);
    try {
        if (paradaEstacao_.load()) RecusaFilaNaParada();
    } catch (const std::exception& e) {
        monitor_.registraErro(QString::fromUtf8(e.what()));
    }
    try {
        processo_->ConcluiExecucao(*this);
    } catch (const std::exception& e) {
        monitor_.registraErro(QString::fromUtf8(e.what()));
    }
    FinalizaExecucao();
}

// A database that cannot be written (locked by another program, disk full, gone) does not end
// the run: the box in hand is refused and the run waits until the database answers again. Any
// other failure ends it.
void TThreadLeitura::ExecutaTurnoComBanco() {
    try {
        ExecutaTurno();
    } catch (const DatabaseError& e) {
        if (!e.unavailable()) throw;
        TrataBancoIndisponivel(e.message());
    }
}

void TThreadLeitura::ExecutaTurno() {
    LimpaVariaveis();
    FRetorno = canal_->LeituraEsteira(*contexto_);
    QElapsedTimer duracao;
    duracao.start();
    if (!FRetorno.isEmpty()) {
        Sincronizar();
        if (esteira() == TipoEsteira::Asuan) FStringAnterior = FRetorno;
        processo_->RegistraProducao(*this);
    }
    if (!vERRO.isEmpty()) processo_->ReportaErroCaixa(*this);
    if (FRetorno.isEmpty() && vERRO.isEmpty()) return;
    canal_->concluiCaixa(*contexto_, vIdLoteEntrada > 0);
    const bool registrada = vERRO.isEmpty() && vIdLoteEntrada > 0;
    monitor_.registraCaixa(FRetorno, !vERRO.isEmpty() ? vERRO
                                     : registrada     ? mensagens::GeradoLoteEntrada
                                                  : QStringLiteral("caixa lida, não registrada"));
    supervisor_.stationState().boxDone(static_cast<double>(duracao.nsecsElapsed()) / 1e9,
                                       QDateTime::currentDateTime());
    GravaEstadoEstacao();
}

// Between boxes the run holds no transaction: the station's row is written here when due.
void TThreadLeitura::GravaEstadoEstacao() {
    supervisor_.gravaEstado(consultas.Q_Aux.connection(), StationState::Wait::Yes);
}

// The message of a box whose processing failed unexpectedly: the check that had already failed,
// or "Erro geral", so that the grid shows a red row instead of a blank one.
QString TThreadLeitura::MensagemDaFalha() const {
    return vERRO.isEmpty() ? mensagens::ERROR_9999 : vERRO;
}

// The row of a box whose processing raised: what the thread knew of it. The pre-label is taken
// from the data string when the processing failed before reading it.
TRegistroFalha TThreadLeitura::RegistroDaFalha(const QString& mensagem) const {
    TRegistroFalha r = RegistroDaCaixa(mensagem);
    if (r.id_pre_etiqueta.isVoid() && FNumeroCaixa.isEmpty()) {
        const Value numero = caixa::numeroPreEtiqueta(text::copyText(FRetorno, 10, 10));
        if (!numero.isVoid() && numero.toInt64() != 0) r.id_pre_etiqueta = numero;
    }
    return r;
}

void TThreadLeitura::RespondeFalha(const QString& mensagem) {
    if (!FRetorno.isEmpty()) processo_->RespondeFalha(*this, mensagem);
}

void TThreadLeitura::TrataBancoIndisponivel(const QString& descricao) {
    monitor_.registraErro(QStringLiteral("Banco de dados indisponível: ") + descricao);
    const QString mensagem = MensagemDaFalha();
    RespondeFalha(mensagem);
    canal_->concluiCaixa(*contexto_, false);
    supervisor_.pendentes().adiciona(RegistroDaFalha(mensagem));
    monitor_.registraCaixa(FRetorno, mensagem);
    defineAguardandoBanco(true);
    MostraStatus(status_execucao::BancoIndisponivel);
    StationState& estado = supervisor_.stationState();
    estado.setState(RunSupervisor::nomeEstado(RunSupervisor::State::WaitingForDatabase));
    estado.setDatabaseAvailable(false);
}

// Probes the database by writing the rows that wait for it, with a growing pause between probes
// that ends at once on a stop request. True once every row is written; false when the run was
// asked to end first.
bool TThreadLeitura::AguardaBanco() {
    auto espera = kPrimeiraEspera;
    while (!Terminated()) {
        // The station's row is a probe too: it tells the plant view the run waits, should the
        // database take it.
        GravaEstadoEstacao();
        if (GravaPendentes()) {
            supervisor_.stationState().setDatabaseAvailable(true);
            if (defineAguardandoBanco(false)) {
                monitor_.registraStatus(QStringLiteral("Banco de dados disponível"));
                Aguardando();
            }
            ExecutaBotaoAtualizar();
            return true;
        }
        if (defineAguardandoBanco(true)) MostraStatus(status_execucao::BancoIndisponivel);
        aguardaTroca([](TTrocaDados::Estado&) { return false; },
                     TTrocaDados::Relogio::now() + espera);
        espera = std::min(espera * 2, kMaiorEspera);
    }
    return false;
}

// Writes the rows waiting for the database, oldest first; false when it is still unavailable
// (the rows not yet written go back). A row the database refuses for itself is given up, and the
// monitor keeps it.
bool TThreadLeitura::GravaPendentes() {
    std::vector<TRegistroFalha> registros = supervisor_.pendentes().retira();
    for (auto it = registros.begin(); it != registros.end(); ++it) {
        try {
            GravaRegistro(*it);
            monitor_.registraStatus(QStringLiteral("Registro gravado: ") +
                                    descricaoDoRegistro(*it));
        } catch (const DatabaseError& e) {
            if (e.unavailable()) {
                supervisor_.pendentes().devolve(std::vector<TRegistroFalha>(
                    std::make_move_iterator(it), std::make_move_iterator(registros.end())));
                return false;
            }
            monitor_.registraErro(QStringLiteral("Registro não gravado (") + e.message() +
                                  QStringLiteral("): ") + descricaoDoRegistro(*it));
        }
    }
    return true;
}

// Any other unexpected failure ends the run. The box in hand is answered at once and its row
// keeps what was known of it; when the database cannot take the row now, the next run writes it.
// The failure's own text goes to the monitor file, never to the operator's screen.
void TThreadLeitura::TrataErroExecucao(const QString& descricao) {
    erroExecucao_.store(true);
    monitor_.registraErro(descricao);
    const QString mensagem = MensagemDaFalha();
    const TRegistroFalha registro = RegistroDaFalha(mensagem);
    try {
        RespondeFalha(mensagem);
        canal_->concluiCaixa(*contexto_, false);
        GravaRegistro(registro);
    } catch (const DatabaseError& e) {
        monitor_.registraErro(QStringLiteral("registro do erro não gravado: ") + e.message());
        if (e.unavailable()) supervisor_.pendentes().adiciona(registro);
    } catch (const std::exception& e) {
        monitor_.registraErro(QStringLiteral("registro do erro não gravado: ") +
                              QString::fromUtf8(e.what()));
    }
    if (!FRetorno.isEmpty() || !vERRO.isEmpty()) monitor_.registraCaixa(FRetorno, mensagem);
    ExecutaBotaoAtualizar();
}

void TThreadLeitura::FinalizaExecucao() {
    // The box in hand is finished (or its failure recorded): the next run may take boxes.
    supervisor_.troca().encerraExecucao(execucao_);
    pesagemAtiva = false;
    // The devices live on the device thread: the supervisor closes them in its end-of-run
    // handler, after this run has returned.
    LimpaReferencias();
    if (!Terminated()) SolicitaTermino();
    for (const TRegistroFalha& r : supervisor_.pendentes().copia())
        monitor_.registraErro(QStringLiteral("Registro aguardando o banco de dados: ") +
                              descricaoDoRegistro(r));
    monitor_.registraStatus(QStringLiteral("Fim da execução"));
    const QString arquivo = monitor_.salva(DiretorioTemporario());
    std::lock_guard lock(arquivoMutex_);
    arquivoMonitor_ = arquivo;
}

}  // namespace orvex

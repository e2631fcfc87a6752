#pragma once
// The automated production station's window: the operator picks the line and the production
// date, starts and stops the station, and watches the day's production log. It shows the state
// and status texts of its run supervisor (station/RunSupervisor.h), which owns the reading
// threads and their hand-off, and forwards the operator's commands to it; the window keeps the
// settings queries and the grid.

#include "channels/TrocaDados.h"
#include "database/Connection.h"
#include "database/Database.h"
#include "database/Query.h"
#include "station/ConsultasEstacao.h"
#include "station/RunSupervisor.h"
#include "station/U_ThreadLeitura.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QImage>

#include <chrono>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTimer;
class QToolButton;

namespace orvex {

class TModeloProducao;
class TPainelEtiqueta;

class TF_ProducaoAutomatizada : public QDialog {
    Q_OBJECT
public:
    explicit TF_ProducaoAutomatizada(QWidget* owner = nullptr);
    ~TF_ProducaoAutomatizada() override;

    // Shown without blocking: the window frees itself when it is closed.
    void showModeless();
    // Unattended shutdown (the host's SIGTERM): stops a running station as "Parar" does, waits
    // for the reading threads' end (bounded), and closes the window.
    void stopAndClose(int limiteMs = 30000);
    // Esc and programmatic rejection: refused while the station runs.
    void reject() override;

    // Operations of the window.
    void FormShow();
    void HabilitaBotaoInicio();
    void btnInicioClick();
    void ControlaAutomacao(int iniciar);
    void FormKeyDown(int key);
    void btnatualizarClick();
    void btnTabelaErrosClick();
    void TimerThreadTimer();
    void Q_EmpresaAfterScroll();
    static bool PortIsOpen(int port, const QString& address);

    // Handlers of the devices' data: a reader's packet, a conveyor's message (already cut from
    // its stream) and the scale's texts, handed to the hand-off (the channels connect their
    // devices to it directly). A box that finds its queue full is refused; a "Torfresma"
    // conveyor is told so at once.
    void DataPacketLeitorPacket(const QString& pacote);
    void DataPacketBalancaPacket(const QString& pacote);
    void ssClientBalancaRead(const QByteArray& dados);
    void ssClientAutomatizacaoRead(const QByteArray& mensagem);
    void ssServerAutomatizacaoClientRead(const QByteArray& mensagem,
                                         std::shared_ptr<TConexaoEsteira> origem = {});

    // The station's runs.
    RunSupervisor& supervisor() const { return *supervisor_; }
    TTrocaDados& troca() { return supervisor_->troca(); }
    TRegistrosPendentes& pendentes() { return supervisor_->pendentes(); }
    const TConsultasLeitura& modelosConsultas() const { return supervisor_->modelosConsultas(); }
    TConexoesMantidas& conexoesMantidas() { return supervisor_->conexoesMantidas(); }
    Value linhaAtual(const QString& coluna) const;
    // The selected line and what a run set up now takes of the window's settings.
    TLinhaDaExecucao linhaDaExecucao();
    double linhaSelecionada() const;
    QString textoStatus() const;

    // Seams: the channel and the per-box processing each new reading thread gets.
    void setFabricaCanal(RunSupervisor::FabricaCanal fabrica) {
        supervisor_->setFabricaCanal(std::move(fabrica));
    }
    void setFabricaProcesso(RunSupervisor::FabricaProcesso fabrica) {
        supervisor_->setFabricaProcesso(std::move(fabrica));
    }
    // The restart interval of the running station (25 minutes).
    void setIntervaloReinicio(int ms) { supervisor_->setIntervaloReinicio(ms); }
    // A new run after a run ended by an unexpected failure is pending.
    bool reinicioAgendado() const { return supervisor_->reinicioAgendado(); }

    // State for callers and tests.
    bool emExecucao() const { return supervisor_->emExecucao(); }
    TThreadLeitura* threadAtual() const { return supervisor_->threadAtual(); }
    int threadsVivas() const { return supervisor_->threadsVivas(); }
    TModeloProducao& modeloGrade() { return *modelo_; }
    TPainelEtiqueta& painelEtiqueta() { return *painelEtiqueta_; }

    int codControleConexao = 0;

    // Settings queries the reading thread reads while the station runs.
    Query Q_Empresa;
    Query Q_ValidaTodasLinhasAplipack;
    Query Q_Parametros;
    Query Q_ParametrosProducao;
    Query Q_Processo;
    Query MainTable;

    // Components, named as the operator's documentation names them.
    QFrame* Panel1 = nullptr;
    QComboBox* DBLookupComboBox1 = nullptr;
    QDateEdit* cxDateEdit1 = nullptr;
    QLineEdit* edtestacao = nullptr;
    QLineEdit* edtprogresso = nullptr;
    QFrame* pnInicio = nullptr;
    QPushButton* btnInicio = nullptr;
    QToolButton* btnatualizar = nullptr;
    QToolButton* btnTabelaErros = nullptr;
    QTableView* cxGrid1 = nullptr;
    QFrame* pnEtiqueta = nullptr;
    QLabel* lblEtiqueta = nullptr;
    QLabel* imgEtiqueta = nullptr;
    QFrame* pnERROR_9999 = nullptr;
    QFrame* pnERROR_0005 = nullptr;
    QCheckBox* cbReiniciaThread = nullptr;
    QPlainTextEdit* mmMonitorar = nullptr;
    QTimer* TimerThread = nullptr;

signals:
    // Every reading thread this window started has ended and been freed.
    void execucoesEncerradas();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void montaPainelSuperior();
    QWidget* montaPainelDireito();
    void montaGrade();
    QWidget* montaPainelEtiqueta();
    void mostraEtiqueta();
    // Opens MainTable on one page of the grid's day: the rows before (`ate`, `ateId`) in the
    // order of creation time and id.
    void abrePaginaGrade(const QDateTime& ate, double ateId);
    void paginaSeguinteGrade(const QDate& dia);
    QWidget* montaLegenda();
    void montaControlesOcultos();
    void conectaEventos();
    void FormShowSeguro();
    void aplicaInicioAutomatico();

    void pintaPainelInicio(const QColor& cor);
    void mudouStatus(const QString& texto);
    // Shows the supervisor's state: the start button's caption and colour, the line and date
    // locked while the station runs.
    void mostraEstado();
    bool permiteFechar(bool pedidoDoOperador);
    void ppRListErrorBeforePrint();
    void chamaComTratamento(const std::function<void()>& operacao);

    // The grid's own connection (see abreConexaoGrade).
    void abreConexaoGrade();
    std::unique_ptr<Connection> conexaoGrade_;
    std::unique_ptr<Database> bancoGrade_;
    RunSupervisor* supervisor_ = nullptr;
    TModeloProducao* modelo_ = nullptr;
    TPainelEtiqueta* painelEtiqueta_ = nullptr;
    bool mostrada_ = false;
    bool fechando_ = false;
    QImage ppImage2;
    int ppImage2Tag = 0;
};

}  // namespace orvex

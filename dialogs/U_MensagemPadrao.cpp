/*
 * Shows one message in a modal window, from whichever thread asks, and separately reads the
 * weights of one received item from the database. A call from a worker thread is handed to the
 * application's thread, where showStandardMessage builds the window on the stack, fills it and
 * runs it. DisparaSomErro must be set before the window appears, because the show event is what
 * reads it and starts the sound. The Sim and Não buttons belong to the window but are hidden for
 * this kind of message.
 */
#include "dialogs/U_MensagemPadrao.h"

#include "common/Headless.h"
#include "database/Query.h"
#include "dialogs/Sound.h"

#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSoundEffect>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>

namespace orvex {

namespace {

// The object name lets the button be found by name; the owner deletes it.
QPushButton* dialogButton(QWidget* owner, const QString& name, const QString& text) {
    auto* button = new QPushButton(text, owner);
    button->setObjectName(name);
    return button;
}

void showStandardMessage(const QString& texto, int tamanhoFonte, bool somErro) {
    TF_MensagemPadrao window;
    QFont font = window.lblMsg->font();
    font.setPointSize(tamanhoFonte);
    window.lblMsg->setFont(font);
    window.lblMsg->setText(trimControl(texto));
    window.DisparaSomErro = somErro;
    // A child hidden explicitly stays hidden when its window is shown, so this can be done before
    // the window opens.
    window.btnSim->hide();
    window.btnNao->hide();
    window.btnOk->show();
    // Unattended, the window is not shown, but its sound still tells the line something is wrong.
    if (isHeadless()) window.FormShow();
    execModal(window, window.lblMsg->text(), QDialog::Accepted);
}

}  // namespace

TF_MensagemPadrao::TF_MensagemPadrao(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("F_MensagemPadrao"));
    setWindowTitle(QStringLiteral("Mensagem"));
    // With CustomizeWindowHint only the listed decorations are requested. No close button is among
    // them, so the operator answers with the buttons of the window.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(this);
    pnlMsg = new QFrame(this);
    pnlMsg->setObjectName(QStringLiteral("pnlMsg"));
    pnlMsg->setFrameShape(QFrame::Panel);
    pnlMsg->setFrameShadow(QFrame::Sunken);
    layout->addWidget(pnlMsg);

    auto* panelLayout = new QVBoxLayout(pnlMsg);
    lblMsg = new QLabel(pnlMsg);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setAlignment(Qt::AlignCenter);
    lblMsg->setWordWrap(true);
    lblMsg->setMinimumSize(520, 180);
    panelLayout->addWidget(lblMsg, 1);

    auto* buttons = new QHBoxLayout;
    btnOk = dialogButton(pnlMsg, QStringLiteral("btnOk"), QStringLiteral("Ok"));
    btnSim = dialogButton(pnlMsg, QStringLiteral("btnSim"), QStringLiteral("&Sim"));
    btnNao = dialogButton(pnlMsg, QStringLiteral("btnNao"), QStringLiteral("&Não"));
    btnOk->setDefault(true);
    buttons->addStretch();
    for (QPushButton* button : {btnOk, btnSim, btnNao}) buttons->addWidget(button);
    buttons->addStretch();
    panelLayout->addLayout(buttons);

    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    // done ends the modal loop with the QMessageBox code, so a caller can tell Yes and No apart
    // from the Accepted result of btnOk.
    connect(btnSim, &QPushButton::clicked, this, [this] { done(QMessageBox::Yes); });
    connect(btnNao, &QPushButton::clicked, this, [this] { done(QMessageBox::No); });
}

// The file is looked up at every call, so a changed setting or a file that has since appeared
// takes effect at the next message.
bool TF_MensagemPadrao::TocaSomErro() {
    const QString file = errorSoundFile();
    if (!QFileInfo::exists(file)) {
        Beep();
        return false;
    }
    // Created at first use and kept for later calls. play returns at once while the sound goes on,
    // so the player has to outlive this method; as a child of the window it is deleted with it.
    if (!PlayerErro) {
        PlayerErro = new QSoundEffect(this);
        PlayerErro->setObjectName(QStringLiteral("PlayerErro"));
    }
    PlayerErro->setSource(QUrl::fromLocalFile(file));
    PlayerErro->play();
    return true;
}

void TF_MensagemPadrao::FormShow() {
    if (DisparaSomErro) TocaSomErro();
}

void TF_MensagemPadrao::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void MostraMensagemPadrao(const QString& texto, int tamanhoFonte, bool somErro) {
    QCoreApplication* app = QCoreApplication::instance();
    // A blocking queued call to the caller's own thread would deadlock, so it is used only from
    // other threads. Without an application object the message is shown directly.
    if (app && QThread::currentThread() != app->thread()) {
        // Capturing by reference works because the calling thread waits here until the lambda has
        // finished. The application's thread must be running its event loop to take the call.
        QMetaObject::invokeMethod(
            app, [&] { showStandardMessage(texto, tamanhoFonte, somErro); },
            Qt::BlockingQueuedConnection);
        return;
    }
    showStandardMessage(texto, tamanhoFonte, somErro);
}

// The query adds up the lot entries of one item. An entry with id_item_recepcao_produto counts as
// received; one without it but with id_tabela_pcp counts as produced, unless it has
// id_item_lote_devolucao, in which case it counts in neither sum. Received entries of 100 and 50
// and a produced one of 30 give Recepcionado 150, Produzido 30 and Saldo 120.
void CarregaRastreioOrigem(TRastreioOrigem& rastreio, double idRecepcaoItemRastreado) {
    Query q;
    q.setSql(QStringLiteral(
        "select i.id_recepcao_item_rastreado, "
        "       r.id_recepcao_produto id_ordemRecebimento, "
        "       r.data_recepcao, "
        "       pr.codigo_produto \"Produto\", "
        "       substr(pr.descricao, 1, 40) \"Descrição\", "
        "       i.sif \"SIF\", "
        "       nvl(i.tipo, r.tipo_certificado) \"Tipo Doc\", "
        "       nvl(i.documento, r.certificado_sanitario) \"Documento\", "
        "       i.data_producao \"Data Produção\", "
        "       i.data_validade \"Data Validade\", "
        "       i.lote \"Lote\", "
        "       pr.codigo_unidade_medida, "
        "       sum(case when l.id_item_recepcao_produto is not null then l.peso else 0 end) - "
        "       sum(case when l.id_item_recepcao_produto is null and l.id_tabela_pcp is not null "
        "                 and l.id_item_lote_devolucao is null then l.peso else 0 end) Saldo, "
        "       sum(case when l.id_item_recepcao_produto is not null then l.peso else 0 end) "
        "           Recepcionado, "
        "       sum(case when l.id_item_recepcao_produto is null and l.id_tabela_pcp is not null "
        "                 and l.id_item_lote_devolucao is null then l.peso else 0 end) Produzido "
        "  from orvex_pcp.recepcao_item_rastreado i "
        "  join orvex_ven.recepcao_produto r on r.id_recepcao_produto = i.id_recepcao_produto "
        "  join orvex_ven.produto pr on pr.sequencial_produto = i.sequencial_produto "
        "  join orvex_pcp.lote_entrada l on l.id_rastreio_origem = i.id_recepcao_item_rastreado "
        " where nvl(i.ignorar_recepcao,0) = 0 "
        "   and i.id_recepcao_item_rastreado = :id_recepcao_item_rastreado "
        " group by i.id_recepcao_item_rastreado, pr.codigo_produto, pr.descricao, "
        "          pr.codigo_unidade_medida, i.sif, i.tipo, r.tipo_certificado, i.documento, "
        "          r.certificado_sanitario, i.data_producao, i.data_validade, i.lote, "
        "          r.id_recepcao_produto, r.data_recepcao"));
    q.param(QStringLiteral("id_recepcao_item_rastreado")) = idRecepcaoItemRastreado;
    q.open();
    // Cleared only after the query has opened: if that throws, the caller's record keeps its old
    // values, and if no row comes back it holds the defaults instead of an earlier item's data.
    rastreio = TRastreioOrigem();
    if (q.eof()) return;
    rastreio.idRastreioOrigem = q.field(QStringLiteral("id_recepcao_item_rastreado")).toDouble();
    rastreio.idOrdemRecebimento = q.field(QStringLiteral("id_ordemRecebimento")).toDouble();
    rastreio.dataRecebimento = q.field(QStringLiteral("data_recepcao")).toDateTime();
    rastreio.unidadeMedida = q.field(QStringLiteral("codigo_unidade_medida")).toString();
    rastreio.saldoProduzir = q.field(QStringLiteral("Saldo")).toDouble();
    rastreio.pesoRecepcionado = q.field(QStringLiteral("Recepcionado")).toDouble();
    rastreio.pesoProduzido = q.field(QStringLiteral("Produzido")).toDouble();
}

}  // namespace orvex

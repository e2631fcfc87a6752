/*
 * Builds the station's window in code, opens the queries that fill it and leaves starting,
 * stopping and restarting to a RunSupervisor, whose signals set the button, the status field and
 * the grid. The supervisor calls linhaDaExecucao for the chosen line when it sets up a run, so
 * FormShow must have opened the queries first. Device packets pass straight on to troca(). Closing
 * takes two steps: permiteFechar asks the runs to end, and execucoesEncerradas closes the window
 * once none is left.
 */
#include "station/U_ProducaoAutomatizada.h"

#include "common/Application.h"
#include "common/Formats.h"
#include "common/Headless.h"
#include "common/LibraryGlobals.h"
#include "common/TextRules.h"
#include "database/DatabaseUtilities.h"
#include "dialogs/U_Preview.h"
#include "registration/MensagensCaixa.h"
#include "station/ModeloProducao.h"
#include "station/PainelEtiqueta.h"
#include "station/TabelaErros.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDebug>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QTcpSocket>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvex {

namespace {

const QString kIniciar = QStringLiteral("Iniciar");
const QString kParar = QStringLiteral("Parar");
const QString kParado = QStringLiteral("Parado");
// Positions in the list TModeloProducao::colunas() returns; montaGrade sizes these two columns by
// number, so they must follow any change of that order.
constexpr int kColunaRegistro = 0;
constexpr int kColunaDescricao = 3;
constexpr int kLarguraDescricao = 150;
constexpr int kLarguraPainelEtiqueta = 240;

// Colours are kept as the numbers the plant's settings use: 0x00BBGGRR.
QColor corDoSistema(int numero) {
    // Red sits in the lowest byte. For example 8454143 is 0x80FFFF, which gives red 255, green 255
    // and blue 128, a light yellow; 204 is a plain dark red.
    return QColor(numero & 0xFF, (numero >> 8) & 0xFF, (numero >> 16) & 0xFF);
}
const QColor kVerde = corDoSistema(0x008000);
const QColor kCinzaMedio = corDoSistema(0xA4A0A0);
const QColor kVermelhoParar = corDoSistema(204);
const QColor kCorErrosGerais = corDoSistema(7697919);
const QColor kCorCaixaUtilizada = corDoSistema(8454143);

// Works on a copy of the base widget's font, so the family stays the same and only size and weight
// differ.
QFont fonteDePixels(const QWidget* base, int pixels, bool negrito = false) {
    QFont fonte = base->font();
    fonte.setPixelSize(pixels);
    fonte.setBold(negrito);
    return fonte;
}

// Without the automatic fill a child widget lets its parent show through, and the palette's colour
// would not be seen.
void pintaFundo(QWidget* widget, const QColor& cor) {
    QPalette paleta = widget->palette();
    paleta.setColor(QPalette::Window, cor);
    widget->setPalette(paleta);
    widget->setAutoFillBackground(true);
}

QFrame* amostraDeCor(QWidget* parent, const QString& nome, const QColor& cor) {
    auto* amostra = new QFrame(parent);
    amostra->setObjectName(nome);
    amostra->setFixedSize(12, 12);
    amostra->setFrameShape(QFrame::Box);
    pintaFundo(amostra, cor);
    return amostra;
}

QLabel* rotulo(QWidget* parent, const QString& nome, const QString& texto, const QFont& fonte) {
    auto* label = new QLabel(texto, parent);
    label->setObjectName(nome);
    label->setFont(fonte);
    return label;
}

}  // namespace

// The order matters: the panels create the fields that the supervisor and conectaEventos are
// given, and the connections come last so that values set while building trigger no handler.
TF_ProducaoAutomatizada::TF_ProducaoAutomatizada(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("F_ProducaoAutomatizada"));
    setWindowTitle(QStringLiteral("Produção Automática - Conexão Balança/Leitor Serial"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    QFont fonte(QStringLiteral("Tahoma"));
    fonte.setPixelSize(13);
    setFont(fonte);
    // Wide enough for the grid's columns, its message and the label panel on a 1366-dot screen.
    resize(1366, 720);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Each building method also stores the widgets it makes in the window's fields, so Panel1 and
    // cxGrid1 exist only after their method has run.
    montaPainelSuperior();
    layout->addWidget(Panel1);
    auto* centro = new QHBoxLayout;
    montaGrade();
    centro->addWidget(cxGrid1, 1);
    centro->addWidget(montaPainelEtiqueta());
    centro->addWidget(montaPainelDireito());
    layout->addLayout(centro, 1);
    layout->addWidget(montaLegenda());
    montaControlesOcultos();
    // The log panel is a local of montaControlesOcultos, so it is reached here through its child.
    layout->addWidget(mmMonitorar->parentWidget());

    // The function is called when a run is set up, not now, so a run gets the line that is
    // selected at that moment. The status field must already exist.
    supervisor_ = new RunSupervisor([this] { return linhaDaExecucao(); }, edtprogresso, this);
    // The supervisor's own timer, kept here under the window's name for it; the supervisor owns
    // and uses it.
    TimerThread = supervisor_->timerReinicioPeriodico();
    conectaEventos();

    // Only the SQL texts are set here; opening waits for FormShow, when the parameters are known.
    for (Query* consulta : {&Q_Empresa, &Q_ValidaTodasLinhasAplipack, &Q_Parametros,
                            &Q_ParametrosProducao, &Q_Processo, &MainTable})
        consulta->clearSql();
    Q_Empresa.setSql(sql::Q_Empresa);
    Q_ValidaTodasLinhasAplipack.setSql(sql::Q_ValidaTodasLinhasAplipack);
    Q_Parametros.setSql(sql::Q_Parametros);
    Q_ParametrosProducao.setSql(sql::Q_ParametrosProducao);
    Q_Processo.setSql(sql::Q_Processo);
    MainTable.setSql(sql::MainTable);
}

TF_ProducaoAutomatizada::~TF_ProducaoAutomatizada() {
    // A window deleted outright still stops and joins its runs before its queries and fields
    // disappear: the runs read them.
    delete supervisor_;
    MainTable.close();
    // The global is cleared only while it still points at this window, so that one opened later
    // keeps its entry.
    if (globals().F_ProducaoAutomatizada == this) globals().F_ProducaoAutomatizada = nullptr;
}

// ---- layout ----

void TF_ProducaoAutomatizada::montaPainelSuperior() {
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setMinimumHeight(114);
    Panel1->setFrameShape(QFrame::StyledPanel);
    const QFont fonte20 = fonteDePixels(this, 20);

    DBLookupComboBox1 = new QComboBox(Panel1);
    DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
    DBLookupComboBox1->setFont(fonte20);
    DBLookupComboBox1->setMinimumWidth(320);
    cxDateEdit1 = new QDateEdit(Panel1);
    cxDateEdit1->setObjectName(QStringLiteral("cxDateEdit1"));
    cxDateEdit1->setFont(fonte20);
    cxDateEdit1->setCalendarPopup(true);
    cxDateEdit1->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    // The editor's lowest date stands for "no date": it shows blank.
    cxDateEdit1->setMinimumDate(QDate(1899, 12, 30));
    // A single blank, because Qt takes an empty text as no special text and would show the lowest
    // date. HabilitaBotaoInicio trims the field's text, so this blank counts as a missing date.
    cxDateEdit1->setSpecialValueText(QStringLiteral(" "));
    cxDateEdit1->setMinimumWidth(170);
    edtestacao = new QLineEdit(Panel1);
    edtestacao->setObjectName(QStringLiteral("edtestacao"));
    edtestacao->setReadOnly(true);
    edtestacao->setFont(fonte20);
    edtprogresso = new QLineEdit(kParado, Panel1);
    edtprogresso->setObjectName(QStringLiteral("edtprogresso"));
    edtprogresso->setReadOnly(true);
    edtprogresso->setFocusPolicy(Qt::NoFocus);
    edtprogresso->setFont(fonteDePixels(this, 32, true));

    pnInicio = new QFrame(Panel1);
    pnInicio->setObjectName(QStringLiteral("pnInicio"));
    pnInicio->setMinimumSize(170, 100);
    btnInicio = new QPushButton(kIniciar, pnInicio);
    btnInicio->setObjectName(QStringLiteral("btnInicio"));
    btnInicio->setFlat(true);
    // Push buttons in a dialog answer the Enter key by default; pressing it in another field must
    // not start or stop the line.
    btnInicio->setAutoDefault(false);
    btnInicio->setFont(fonteDePixels(this, 20, true));
    btnInicio->setStyleSheet(QStringLiteral("color: white;"));
    btnInicio->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* botaoLayout = new QVBoxLayout(pnInicio);
    botaoLayout->setContentsMargins(2, 2, 2, 2);
    botaoLayout->addWidget(btnInicio);
    pintaPainelInicio(kVerde);

    // Captions above their fields, the status across the panel, the start panel at the right.
    auto* campos = new QGridLayout;
    campos->setHorizontalSpacing(12);
    campos->addWidget(
        rotulo(Panel1, QStringLiteral("Label1"), QStringLiteral("Linha de Produção"), fonte20), 0,
        0);
    campos->addWidget(DBLookupComboBox1, 1, 0);
    campos->addWidget(
        rotulo(Panel1, QStringLiteral("Label2"), QStringLiteral("Data de Produção"), fonte20), 0,
        1);
    campos->addWidget(cxDateEdit1, 1, 1);
    campos->addWidget(
        rotulo(Panel1, QStringLiteral("Label3"), QStringLiteral("Estação de Trabalho"), fonte20), 0,
        2);
    campos->addWidget(edtestacao, 1, 2);
    // The status takes the third row across all three field columns.
    campos->addWidget(edtprogresso, 2, 0, 1, 3);
    campos->setColumnStretch(0, 3);
    campos->setColumnStretch(2, 2);
    auto* painel = new QHBoxLayout(Panel1);
    painel->addLayout(campos, 1);
    painel->addWidget(pnInicio);
}

QWidget* TF_ProducaoAutomatizada::montaPainelDireito() {
    auto* Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    btnatualizar = new QToolButton(Panel2);
    btnatualizar->setObjectName(QStringLiteral("btnatualizar"));
    btnatualizar->setToolTip(QStringLiteral("Atualiza Informações"));
    btnatualizar->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    btnatualizar->setIconSize(QSize(28, 28));
    btnTabelaErros = new QToolButton(Panel2);
    btnTabelaErros->setObjectName(QStringLiteral("btnTabelaErros"));
    btnTabelaErros->setToolTip(QStringLiteral("Tabela de Erros PLC/ERP"));
    btnTabelaErros->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    btnTabelaErros->setIconSize(QSize(28, 28));
    auto* layout = new QVBoxLayout(Panel2);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(btnatualizar);
    layout->addWidget(btnTabelaErros);
    layout->addStretch();
    return Panel2;
}

// The label panel: the last label printed, or the label of the box double-clicked in the grid.
QWidget* TF_ProducaoAutomatizada::montaPainelEtiqueta() {
    painelEtiqueta_ = new TPainelEtiqueta(this, !isHeadless());
    pnEtiqueta = new QFrame(this);
    pnEtiqueta->setObjectName(QStringLiteral("pnEtiqueta"));
    pnEtiqueta->setFrameShape(QFrame::StyledPanel);
    pnEtiqueta->setFixedWidth(kLarguraPainelEtiqueta);
    lblEtiqueta = new QLabel(QStringLiteral("Nenhuma etiqueta impressa"), pnEtiqueta);
    lblEtiqueta->setObjectName(QStringLiteral("lblEtiqueta"));
    lblEtiqueta->setWordWrap(true);
    lblEtiqueta->setFont(fonteDePixels(this, 15, true));
    imgEtiqueta = new QLabel(pnEtiqueta);
    imgEtiqueta->setObjectName(QStringLiteral("imgEtiqueta"));
    imgEtiqueta->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    auto* layout = new QVBoxLayout(pnEtiqueta);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(lblEtiqueta);
    layout->addWidget(imgEtiqueta);
    layout->addStretch();
    // The panel object signals a new picture or caption, and the widgets are then filled from it
    // in one place, whether a label was printed or a row was double-clicked.
    connect(painelEtiqueta_, &TPainelEtiqueta::mudou, this, [this] { mostraEtiqueta(); });
    return pnEtiqueta;
}

void TF_ProducaoAutomatizada::mostraEtiqueta() {
    lblEtiqueta->setText(painelEtiqueta_->legenda());
    const QImage& imagem = painelEtiqueta_->imagem();
    // The frame's fixed width less the layout's 4-pixel margins on both sides: 240 - 8 = 232. The
    // height follows from the picture's proportions.
    const int largura = kLarguraPainelEtiqueta - 8;
    // A null image must clear the picture, or the label of the box before would stay under the new
    // caption.
    imgEtiqueta->setPixmap(imagem.isNull() ? QPixmap()
                                           : QPixmap::fromImage(imagem.scaledToWidth(
                                                 largura, Qt::SmoothTransformation)));
    imgEtiqueta->setToolTip(painelEtiqueta_->avisos().join(u'\n'));
}

void TF_ProducaoAutomatizada::montaGrade() {
    cxGrid1 = new QTableView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    modelo_ = new TModeloProducao(this);
    modelo_->setCores(kCorErrosGerais, kCorCaixaUtilizada);
    cxGrid1->setModel(modelo_);
    // The grid is for reading only. Without selection or focus it takes no keys, so F10 reaches
    // the dialog, while a double-click still reports its row.
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->setSelectionMode(QAbstractItemView::NoSelection);
    cxGrid1->setFocusPolicy(Qt::NoFocus);
    // Too narrow a window scrolls the grid sideways rather than hiding columns.
    cxGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    cxGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cxGrid1->setWordWrap(true);
    cxGrid1->verticalHeader()->hide();
    cxGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    cxGrid1->setFont(fonteDePixels(this, 17));
    // Captions in a smaller face: a column is as wide as its values need, not its caption.
    cxGrid1->horizontalHeader()->setFont(fonteDePixels(this, 14, true));
    // The columns take what their values need; the creation time wraps its time under its date
    // and the description wraps at a narrower width, so that the message, the text the operator
    // reads first, takes the rest of the width and wraps to show all of it.
    QHeaderView* cabecalho = cxGrid1->horizontalHeader();
    cabecalho->setMinimumSectionSize(40);
    const auto& colunas = TModeloProducao::colunas();
    // Sets the rule for all columns first; the calls below override it for the creation time, the
    // description and the message.
    for (int c = 0; c < static_cast<int>(colunas.size()); ++c)
        cabecalho->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    const QFontMetrics metricas(cxGrid1->font());
    cabecalho->setSectionResizeMode(kColunaRegistro, QHeaderView::Interactive);
    // The width is measured from a sample date in the grid's own font, with 14 pixels to spare, so
    // it follows a change of font size. The time does not fit beside the date and wraps below it.
    cabecalho->resizeSection(kColunaRegistro,
                             metricas.horizontalAdvance(QStringLiteral("00/00/0000")) + 14);
    cabecalho->setSectionResizeMode(kColunaDescricao, QHeaderView::Interactive);
    cabecalho->resizeSection(kColunaDescricao, kLarguraDescricao);
    cabecalho->setSectionResizeMode(TModeloProducao::colunaMensagem(), QHeaderView::Stretch);
}

QWidget* TF_ProducaoAutomatizada::montaLegenda() {
    auto* pnLegenda = new QFrame(this);
    pnLegenda->setObjectName(QStringLiteral("pnLegenda"));
    pnLegenda->setMinimumHeight(21);
    const QFont normal = fonteDePixels(this, 15);
    const QFont negrito = fonteDePixels(this, 15, true);
    pnERROR_9999 = amostraDeCor(pnLegenda, QStringLiteral("pnERROR_9999"), kCorErrosGerais);
    pnERROR_0005 = amostraDeCor(pnLegenda, QStringLiteral("pnERROR_0005"), kCorCaixaUtilizada);
    cbReiniciaThread =
        new QCheckBox(QStringLiteral("Reiniciar Processo Automaticamente"), pnLegenda);
    cbReiniciaThread->setObjectName(QStringLiteral("cbReiniciaThread"));
    // An unattended line must come back by itself after an unexpected failure; the stop button
    // still stops it for good.
    cbReiniciaThread->setChecked(true);
    // A hidden widget takes no room in the legend's layout, yet its toggled signal still works
    // when code changes it.
    cbReiniciaThread->hide();

    auto* layout = new QHBoxLayout(pnLegenda);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->addWidget(rotulo(pnLegenda, QStringLiteral("lblTituloLegenda"),
                             QStringLiteral("Legendas:"), negrito));
    layout->addWidget(pnERROR_9999);
    layout->addWidget(
        rotulo(pnLegenda, QStringLiteral("lbERROR_9999"), QStringLiteral("Erros gerais"), normal));
    layout->addSpacing(16);
    layout->addWidget(pnERROR_0005);
    layout->addWidget(rotulo(pnLegenda, QStringLiteral("lbERROR_0005"),
                             QStringLiteral("Caixa já utilizada"), normal));
    layout->addSpacing(32);
    layout->addWidget(
        rotulo(pnLegenda, QStringLiteral("lblTituloAtalho"), QStringLiteral("F10"), negrito));
    layout->addWidget(rotulo(pnLegenda, QStringLiteral("Label4"),
                             QStringLiteral("- Parar Automação Asuan"), normal));
    layout->addStretch();
    layout->addWidget(cbReiniciaThread);
    return pnLegenda;
}

void TF_ProducaoAutomatizada::montaControlesOcultos() {
    auto* pnlLog = new QFrame(this);
    pnlLog->setObjectName(QStringLiteral("pnlLog"));
    pnlLog->setFixedHeight(83);
    mmMonitorar = new QPlainTextEdit(QStringLiteral("mmMonitorar"), pnlLog);
    mmMonitorar->setObjectName(QStringLiteral("mmMonitorar"));
    mmMonitorar->hide();
    // Its only content is hidden: the panel would be an empty band.
    pnlLog->hide();

    auto* Button2 = new QPushButton(QStringLiteral("Button2"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAutoDefault(false);
    Button2->hide();
    connect(Button2, &QPushButton::clicked, this, [this, Button2] {
        const QString host = linhaAtual(QStringLiteral("host_automatizacao")).toString();
        // An empty host column means this computer. The test can hold up the user interface for as
        // long as PortIsOpen waits.
        const bool aberta = PortIsOpen(9095, host.isEmpty() ? QStringLiteral("127.0.0.1") : host);
        Button2->setText(aberta ? QStringLiteral("OPEN") : QStringLiteral("NOT OPEN"));
    });
}

void TF_ProducaoAutomatizada::conectaEventos() {
    connect(btnInicio, &QPushButton::clicked, this, [this] { btnInicioClick(); });
    // Handlers that read the database go through chamaComTratamento, since an exception must not
    // travel out through Qt's event loop.
    connect(btnatualizar, &QToolButton::clicked, this,
            [this] { chamaComTratamento([this] { btnatualizarClick(); }); });
    connect(btnTabelaErros, &QToolButton::clicked, this, [this] { btnTabelaErrosClick(); });
    // The model turns the row into the box's entry lot, and the panel answers later through its
    // mudou signal.
    connect(cxGrid1, &QTableView::doubleClicked, this, [this](const QModelIndex& indice) {
        painelEtiqueta_->mostraLoteEntrada(modelo_->loteEntrada(indice.row()));
    });
    connect(cbReiniciaThread, &QCheckBox::toggled, supervisor_,
            &RunSupervisor::setReiniciaAutomaticamente);
    connect(supervisor_, &RunSupervisor::stateChanged, this, [this] { mostraEstado(); });
    connect(supervisor_, &RunSupervisor::statusChanged, edtprogresso, &QLineEdit::setText);
    connect(supervisor_, &RunSupervisor::atualizaGrade, this,
            [this] { chamaComTratamento([this] { btnatualizarClick(); }); });
    // Passing the signal on ends the wait in stopAndClose. If permiteFechar held back a close
    // earlier, it is carried out now that no thread uses the window.
    connect(supervisor_, &RunSupervisor::execucoesEncerradas, this, [this] {
        emit execucoesEncerradas();
        if (fechando_) close();
    });
    // Texts set by the window and by the supervisor both end up in this field, so colour and
    // console output hang on its signal. The signal comes only when the text differs: the same
    // status set twice is written once.
    connect(edtprogresso, &QLineEdit::textChanged, this,
            [this](const QString& texto) { mudouStatus(texto); });
    // Sent for changes made by code as well as by the operator, so an unattended start also
    // reloads the process data. The activated signal below comes only from the operator.
    connect(DBLookupComboBox1, &QComboBox::currentIndexChanged, this,
            [this] { chamaComTratamento([this] { Q_EmpresaAfterScroll(); }); });
    connect(DBLookupComboBox1, &QComboBox::activated, this, [this] { HabilitaBotaoInicio(); });
    connect(cxDateEdit1, &QDateEdit::dateChanged, this, [this] { HabilitaBotaoInicio(); });
}

// The one place where the window turns an exception into the application's error handling; the
// caller carries on afterwards as if the operation had returned.
void TF_ProducaoAutomatizada::chamaComTratamento(const std::function<void()>& operacao) {
    try {
        operacao();
    } catch (const std::exception& e) {
        handleApplicationException(this, e);
    }
}

// ---- showing ----

void TF_ProducaoAutomatizada::showModeless() {
    // The window frees itself on closing, so a close must not be accepted while a run still reads
    // its fields; permiteFechar sees to that.
    setAttribute(Qt::WA_DeleteOnClose);
    showMaximized();
}

void TF_ProducaoAutomatizada::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Qt sends this event again each time the window is shown after being hidden; the queries and
    // the start settings must be applied only once.
    if (mostrada_) return;
    mostrada_ = true;
    FormShowSeguro();
}

void TF_ProducaoAutomatizada::FormShowSeguro() {
    chamaComTratamento([this] { FormShow(); });
    // Put off to the next turn of the event loop, so that the window has finished showing before a
    // run starts.
    if (stationAutostart()) QTimer::singleShot(0, this, [this] { aplicaInicioAutomatico(); });
}

// Fills the window in order of dependence: the lines first, then what belongs to the selected
// line, then date and station, and last the parameter queries, which need the line's company.
void TF_ProducaoAutomatizada::FormShow() {
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowState(windowState() | Qt::WindowMaximized);
    Q_ValidaTodasLinhasAplipack.open();
    Q_Empresa.open();
    {
        // Clearing, filling and selecting would each signal a change of line and reopen
        // Q_Processo; with signals blocked, the handler is called once, by hand, after the list is
        // ready.
        const QSignalBlocker bloqueio(DBLookupComboBox1);
        DBLookupComboBox1->clear();
        // Items are added in row order, because linhaAtual uses the list's index as the row of
        // Q_Empresa. The id is stored as a double, the type aplicaInicioAutomatico searches with.
        for (int linha = 0; linha < Q_Empresa.recordCount(); ++linha)
            DBLookupComboBox1->addItem(
                Q_Empresa.fieldAt(linha, QStringLiteral("DESCRICAO")).toString(),
                Q_Empresa.fieldAt(linha, QStringLiteral("ID_LINHA_PRODUCAO")).toDouble());
        // An empty query leaves nothing selected; linhaAtual then returns null and the start panel
        // stays off.
        DBLookupComboBox1->setCurrentIndex(Q_Empresa.isEmpty() ? -1 : 0);
    }
    Q_EmpresaAfterScroll();
    const bool asuan =
        linhaAtual(QStringLiteral("FORNECEDOR_ESTEIRA_AUTOMAT")).toString() == u"Asuan";
    setWindowTitle(asuan ? QStringLiteral("Produção Automática - Asuan")
                         : QStringLiteral("Produção Automática - Conexão Balança/Leitor Serial"));
    HabilitaBotaoInicio();
    // Taken from the server, so a wrong clock on the station's computer does not choose the
    // production date.
    cxDateEdit1->setDate(DataHoraServidor().date());
    edtestacao->setText(NomeEstacao());
    // Needed again: on the first call the station name was still empty, which switched the panel
    // off.
    HabilitaBotaoInicio();
    const Value empresa = linhaAtual(QStringLiteral("CODIGO_EMPRESA"));
    Q_Parametros.param(QStringLiteral("codigo_empresa")) = empresa;
    Q_Parametros.open();
    Q_ParametrosProducao.param(QStringLiteral("NOME_ESTACAO")) = NomeEstacao();
    Q_ParametrosProducao.param(QStringLiteral("CODIGO_EMPRESA")) = empresa;
    Q_ParametrosProducao.open();
    edtprogresso->setText(QStringLiteral("Aguardando iniciar o processo..."));
    abreConexaoGrade();
    TimerThread->stop();
    codControleConexao = 10;
}

// The host's unattended mode: select the line and date it was given and press "Iniciar".
void TF_ProducaoAutomatizada::aplicaInicioAutomatico() {
    const std::optional<StationAutostart> pedido = stationAutostart();
    if (!pedido) return;
    // Cleared before anything else is done, so the request is used once, even when it turns out to
    // name an unknown line or a bad date.
    setStationAutostart(std::nullopt);
    // Zero or less keeps the supervisor's own interval.
    if (pedido->restartIntervalMs > 0) setIntervaloReinicio(pedido->restartIntervalMs);
    if (!pedido->lineId.isEmpty()) {
        const int indice = DBLookupComboBox1->findData(pedido->lineId.toDouble());
        // The search gives -1 for an id that is not in the list. The request ends here with a
        // console line, rather than starting the line that happens to be selected.
        if (indice < 0) {
            writeStatusLine(QStringLiteral("Linha de produção não encontrada: ") + pedido->lineId);
            return;
        }
        DBLookupComboBox1->setCurrentIndex(indice);
    }
    if (!pedido->date.isEmpty()) {
        // Day first, always in this pattern, whatever the computer's regional settings. A text
        // that does not fit, or a day the month does not have, gives an invalid date and no start.
        const QDate data = QDate::fromString(pedido->date, QStringLiteral("dd/MM/yyyy"));
        if (!data.isValid()) {
            writeStatusLine(QStringLiteral("Data de produção inválida: ") + pedido->date);
            return;
        }
        cxDateEdit1->setDate(data);
    }
    HabilitaBotaoInicio();
    // The button toggles, so pressing it while a run is active would stop the station; a disabled
    // panel means line, date or station is missing.
    if (pedido->start && pnInicio->isEnabled() && !emExecucao()) btnInicioClick();
}

// ---- line, date and start panel ----

Value TF_ProducaoAutomatizada::linhaAtual(const QString& coluna) const {
    const int linha = DBLookupComboBox1->currentIndex();
    // The index is -1 when nothing is selected, and the list can be empty; both give null instead
    // of reading outside the query.
    if (linha < 0 || linha >= Q_Empresa.recordCount()) return Value::null();
    return Q_Empresa.fieldAt(linha, coluna);
}

TLinhaDaExecucao TF_ProducaoAutomatizada::linhaDaExecucao() {
    TLinhaDaExecucao execucao;
    execucao.linha = TRegistro::linhaDe(Q_Empresa, DBLookupComboBox1->currentIndex());
    execucao.idLinha = static_cast<int>(linhaSelecionada());
    execucao.nomeEstacao = edtestacao->text();
    // The tests go from the query being open, to having a row, to having the column, and only then
    // read it; when one fails the flag is false.
    execucao.habilitadoUE = Q_Parametros.active() && !Q_Parametros.eof() &&
                            Q_Parametros.hasField(QStringLiteral("Habilitado_UE")) &&
                            Q_Parametros.field(QStringLiteral("Habilitado_UE")).toInt() == 1;
    execucao.primeiraLinhaAplipack = TRegistro::linhaDe(Q_ValidaTodasLinhasAplipack, 0);
    return execucao;
}

double TF_ProducaoAutomatizada::linhaSelecionada() const {
    return linhaAtual(QStringLiteral("ID_LINHA_PRODUCAO")).toDouble();
}

QString TF_ProducaoAutomatizada::textoStatus() const {
    return edtprogresso->text();
}

void TF_ProducaoAutomatizada::Q_EmpresaAfterScroll() {
    HabilitaBotaoInicio();
    // The parameter takes effect only on opening, so the query is closed and opened again for the
    // new line.
    Q_Processo.close();
    Q_Processo.param(QStringLiteral("ID_LINHA_PRODUCAO")) = linhaSelecionada();
    Q_Processo.open();
}

void TF_ProducaoAutomatizada::pintaPainelInicio(const QColor& cor) {
    pintaFundo(pnInicio, cor);
}

// The panel needs station, line and date. When one is missing it turns grey and is disabled, which
// also disables the button inside it and the F10 key. While a run is active only the colour is
// set.
void TF_ProducaoAutomatizada::HabilitaBotaoInicio() {
    const bool completo = !edtestacao->text().isEmpty() &&
                          !DBLookupComboBox1->currentText().isEmpty() &&
                          !cxDateEdit1->text().trimmed().isEmpty();
    if (!completo) {
        pintaPainelInicio(kCinzaMedio);
        pnInicio->setEnabled(false);
    } else if (emExecucao()) {
        pintaPainelInicio(kVermelhoParar);
    } else {
        pintaPainelInicio(kVerde);
        pnInicio->setEnabled(true);
    }
}

void TF_ProducaoAutomatizada::mudouStatus(const QString& texto) {
    QPalette paleta = edtprogresso->palette();
    // The comparison is with the exact text "Parado"; if the supervisor's wording for a stopped
    // station changed, the red would be lost.
    paleta.setColor(QPalette::Text, texto == kParado ? Qt::red : Qt::black);
    edtprogresso->setPalette(paleta);
    if (isHeadless()) writeStatusLine(texto);
}

// ---- start and stop ----

void TF_ProducaoAutomatizada::btnInicioClick() {
    supervisor_->alterna();
}

void TF_ProducaoAutomatizada::ControlaAutomacao(int iniciar) {
    supervisor_->ControlaAutomacao(iniciar);
}

void TF_ProducaoAutomatizada::TimerThreadTimer() {
    supervisor_->TimerThreadTimer();
}

// Follows each change of the supervisor's state. Line and date are locked during a run, because a
// periodic restart asks the window for the line again and would otherwise move to another one.
void TF_ProducaoAutomatizada::mostraEstado() {
    const bool executando = emExecucao();
    btnInicio->setText(executando ? kParar : kIniciar);
    pintaPainelInicio(executando ? kVermelhoParar : kVerde);
    DBLookupComboBox1->setEnabled(!executando);
    cxDateEdit1->setEnabled(!executando);
}

void TF_ProducaoAutomatizada::FormKeyDown(int key) {
    // A key press does not pass through the button, so the disabled panel has to be checked here.
    if (key == Qt::Key_F10 && pnInicio->isEnabled()) btnInicioClick();
}

void TF_ProducaoAutomatizada::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F10) {
        FormKeyDown(event->key());
        // Taken even when the panel is disabled and nothing happens, so F10 goes no further.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---- closing ----

// The operator cannot close a running station. Any other close asks the threads to end and
// waits for their end-of-run handlers before the window goes, since an ending thread still uses
// the window.
bool TF_ProducaoAutomatizada::permiteFechar(bool pedidoDoOperador) {
    if (pedidoDoOperador && emExecucao()) return false;
    // True means that no run is left and the window may go at once. Otherwise the runs have been
    // asked to end, and the flag below lets the last one close the window.
    if (supervisor_->encerra()) return true;
    fechando_ = true;
    return false;
}

void TF_ProducaoAutomatizada::closeEvent(QCloseEvent* event) {
    // Spontaneous events come from the window system, such as the title bar's button, and count as
    // the operator's; a close() made by code does not and may stop a running station.
    if (!permiteFechar(event->spontaneous())) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TF_ProducaoAutomatizada::reject() {
    // Escape arrives here without a close event, so it has to pass the same check, and as the
    // operator's request.
    if (!permiteFechar(true)) return;
    QDialog::reject();
}

void TF_ProducaoAutomatizada::stopAndClose(int limiteMs) {
    // Asked first, because the button would start a stopped station.
    if (emExecucao()) btnInicioClick();
    if (threadsVivas() > 0) {
        QEventLoop espera;
        // The end of the runs or the time limit, whichever comes first, leaves the local loop;
        // events are still handled meanwhile, which the threads' queued end-of-run calls need. The
        // loop object is the receiver of both, so neither can reach it after it is gone.
        connect(this, &TF_ProducaoAutomatizada::execucoesEncerradas, &espera, &QEventLoop::quit);
        QTimer::singleShot(limiteMs, &espera, &QEventLoop::quit);
        espera.exec();
    }
    // If the limit passed with a thread still working, this close is held back and happens when
    // the last thread ends.
    close();
}

// ---- grid and error table ----

// The grid shows the newest rows of the day and reads older ones a page at a time as the view
// scrolls to them: a refresh after each box reads one page through the log's index, however
// long the log.
// The grid reads through a connection of its own, so that a refresh after a box never waits for
// the next box's transaction on the station's connection, nor makes it wait (readers do not
// block the embedded file's writer, nor a server's). When a second connection cannot be opened
// (a password given only in the URI, a server out of sessions), the grid reads through the
// station's connection as before.
void TF_ProducaoAutomatizada::abreConexaoGrade() {
    // Opened once per window; later calls keep the connection already in use.
    if (bancoGrade_) return;
    try {
        Connection& principal = Database::connectionNamed(MainTable.databaseName());
        auto conexao = Connection::open(principal.fileName());
        // The new connection takes over the session data of the station's one before the grid
        // reads through it.
        conexao->session() = principal.session();
        auto banco = std::make_unique<Database>(
            QStringLiteral("Data_Base_Grade_%1").arg(reinterpret_cast<quintptr>(this)));
        banco->attach(conexao.get());
        // Changed only after opening and attaching have succeeded: an exception before this point
        // leaves the table on the station's connection. The two members below then keep the new
        // connection alive while the table uses it.
        MainTable.setDatabaseName(banco->databaseName());
        conexaoGrade_ = std::move(conexao);
        bancoGrade_ = std::move(banco);
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("Grade lida pela conexão da estação:") << e.what();
    }
}

void TF_ProducaoAutomatizada::btnatualizarClick() {
    const QDate dia = cxDateEdit1->date();
    // The bound is the following midnight with id 0, past the day's last row, so the first page
    // starts at the newest one.
    abrePaginaGrade(QDateTime(dia.addDays(1), QTime(0, 0)), 0);
    modelo_->carrega(MainTable);
    // The day is captured with the function, so that a later scroll can tell whether the rows
    // shown still belong to the date in the field.
    modelo_->defineProximaPagina([this, dia] { paginaSeguinteGrade(dia); });
}

// Pages follow the rows' order, creation time then id, from the oldest row shown: rows created in
// the same second are each reached once, however many they are.
void TF_ProducaoAutomatizada::paginaSeguinteGrade(const QDate& dia) {
    const int linhas = modelo_->rowCount();
    // With no rows there is nothing to continue from. A date changed since the last refresh would
    // add another day's rows under those shown, because abrePaginaGrade reads the field.
    if (linhas == 0 || cxDateEdit1->date() != dia) return;
    // The last row shown is the oldest so far; its time and id together mark where the next page
    // goes on.
    abrePaginaGrade(modelo_->valor(linhas - 1, "data_criacao").toDateTime(),
                    static_cast<double>(modelo_->idDaUltimaLinha()));
    modelo_->acrescenta(MainTable);
}

void TF_ProducaoAutomatizada::abrePaginaGrade(const QDateTime& ate, double ateId) {
    constexpr int kLinhasPagina = 100;
    const QDate dia = cxDateEdit1->date();
    MainTable.close();
    MainTable.param(QStringLiteral("data_criacao")) = dia;
    MainTable.param(QStringLiteral("dia_seguinte")) = dia.addDays(1);
    MainTable.param(QStringLiteral("ate")) = ate;
    MainTable.param(QStringLiteral("ate_id")) = ateId;
    MainTable.param(QStringLiteral("id_linha_producao")) = linhaSelecionada();
    MainTable.param(QStringLiteral("linhas")) = kLinhasPagina;
    MainTable.open();
    // A full page suggests more rows and a shorter one is the last: 37 rows end the list. With
    // exactly 100 rows in the day, one more page is asked for, comes back empty and ends it.
    modelo_->defineHaMais(MainTable.recordCount() >= kLinhasPagina);
}

void TF_ProducaoAutomatizada::ppRListErrorBeforePrint() {
    // The logo is fetched once per window; the mark is set before the fetch, so later prints reuse
    // the stored image, even an empty one.
    if (ppImage2Tag != 0) return;
    ppImage2Tag = 1;
    ppImage2 = LogotipoEmpresa();
}

void TF_ProducaoAutomatizada::btnTabelaErrosClick() {
    TF_Preview preview(this);
    chamaComTratamento([this, &preview] {
        ppRListErrorBeforePrint();
        // The preview is handed a plain pointer, so the report is kept in this variable while
        // showPreview runs.
        const std::unique_ptr<TTabularReport> relatorio =
            RelatorioTabelaErros(ListaErros(), ppImage2);
        preview.setReport(relatorio.get());
        preview.showPreview();
    });
}

bool TF_ProducaoAutomatizada::PortIsOpen(int port, const QString& address) {
    QTcpSocket socket;
    socket.connectToHost(address, static_cast<quint16>(port));
    // Blocks the calling thread for up to 200 ms; a refused connection and one that does not
    // answer in time both count as closed.
    const bool aberta = socket.waitForConnected(200);
    socket.abort();
    return aberta;
}

// ---- device data ----

void TF_ProducaoAutomatizada::DataPacketLeitorPacket(const QString& pacote) {
    // This and the handlers below only pass on what arrived, each by the entry for its device, so
    // the work on a packet is not done in the window.
    troca().recebeLeitura(pacote);
}

void TF_ProducaoAutomatizada::DataPacketBalancaPacket(const QString& pacote) {
    troca().recebeBalancaSerial(pacote);
}

void TF_ProducaoAutomatizada::ssClientBalancaRead(const QByteArray& dados) {
    troca().recebeBalancaRede(dados);
}

void TF_ProducaoAutomatizada::ssClientAutomatizacaoRead(const QByteArray& mensagem) {
    troca().recebeAplipack(mensagem);
}

void TF_ProducaoAutomatizada::ssServerAutomatizacaoClientRead(
    const QByteArray& mensagem, std::shared_ptr<TConexaoEsteira> origem) {
    // The connection is handed over together with its message, sharing ownership, so the receiver
    // can still refer to where the message came from.
    troca().recebeTorfresma(mensagem, std::move(origem));
}

}  // namespace orvex

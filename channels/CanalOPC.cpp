#include "channels/CanalOPC.h"

#include "channels/opcua/OrvexOPC.h"
#include "common/Headless.h"
#include "common/InstalledFiles.h"
#include "database/DatabaseUtilities.h"
#include "database/Query.h"
#include "registration/MensagensEstacao.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

#include <dlfcn.h>

#include <map>
#include <stdexcept>

namespace orvex {

namespace {

namespace m = mensagens;
using namespace std::chrono_literals;

const QString kParametrosPLC = QStringLiteral(
    "select plc_comunicacao , plc_tag_server , plc_tag_identificador , plc_tag_read_item1 , "
    "plc_tag_write_item1 from orvex_pcp.parametro_balanca where codigo_empresa = "
    ":codigo_empresa and estacao = :estacao");

// Pause between two reads of the identifier while no box waits.
constexpr auto kPausaLeitura = 20ms;
// The OPC quality of a value read as the PLC holds it.
constexpr int32_t kQualidadeBoa = 192;
// Pause after a failed read of an item; reconnections wait from 1 s, doubling up to 10 s.
constexpr auto kPausaFalha = 1000ms;
constexpr auto kMaiorEsperaReconexao = 10000ms;
// Longest value text taken from a read.
constexpr int kTamanhoValor = 512;

template <typename F>
void simbolo(void* biblioteca, const char* nome, F*& destino) {
    destino = reinterpret_cast<F*>(dlsym(biblioteca, nome));
    if (!destino) throw std::runtime_error(dlerror());
}

}  // namespace

const TBibliotecaOPC& TBibliotecaOPC::carrega(const QString& pasta) {
    static std::mutex mutex;
    static std::map<QString, TBibliotecaOPC> carregadas;
    const QString caminho = QDir(pasta).filePath(QStringLiteral(ORVEX_OPC_BIBLIOTECA));
    std::lock_guard l(mutex);
    if (auto it = carregadas.find(caminho); it != carregadas.end()) return it->second;
    if (!QFileInfo::exists(caminho))
        throw std::runtime_error(
            QStringLiteral("Ocorreu uma falha na carga da biblioteca dinâmica \"%1\"!")
                .arg(QStringLiteral(ORVEX_OPC_BIBLIOTECA))
                .toStdString());
    void* h = dlopen(QFile::encodeName(caminho).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!h) throw std::runtime_error(dlerror());
    TBibliotecaOPC b{};
    simbolo(h, "ConnectOPC", b.ConnectOPC);
    simbolo(h, "AddOPCGroup", b.AddOPCGroup);
    simbolo(h, "NumberOfOPCItems", b.NumberOfOPCItems);
    simbolo(h, "GetOPCItemName", b.GetOPCItemName);
    simbolo(h, "AddOPCItem", b.AddOPCItem);
    simbolo(h, "ReadOPCItem", b.ReadOPCItem);
    simbolo(h, "ConvertFileTimeToVBDate", b.ConvertFileTimeToVBDate);
    simbolo(h, "WriteOPCItem", b.WriteOPCItem);
    simbolo(h, "RemoveOPCItem", b.RemoveOPCItem);
    simbolo(h, "RemoveOPCGroup", b.RemoveOPCGroup);
    simbolo(h, "DisconnectOPC", b.DisconnectOPC);
    return carregadas.emplace(caminho, b).first->second;
}

TCanalOPC::TCanalOPC(QString pastaBiblioteca) : pasta_(std::move(pastaBiblioteca)) {
    // The library lies beside the executable in a build tree, in the package's library folder
    // when installed.
    if (!pasta_.isEmpty()) return;
    const QString biblioteca = findBesideExecutable(QStringLiteral(ORVEX_OPC_BIBLIOTECA));
    pasta_ = biblioteca.isEmpty() ? QCoreApplication::applicationDirPath()
                                  : QFileInfo(biblioteca).path();
}

TCanalOPC::~TCanalOPC() {
    std::lock_guard l(mutex_);
    desconecta();
}

int TCanalOPC::conexao() const {
    std::lock_guard l(mutex_);
    return myconnectionhandle;
}

int TCanalOPC::mynumselecteditems() const {
    std::lock_guard l(mutex_);
    return mynumselecteditems_;
}

// ---- set-up (device thread, inside the reading thread's construction)

void TCanalOPC::abre(TContextoCanal& ctx) {
    ConectaOPC(ctx);
}

void TCanalOPC::ConectaOPC(TContextoCanal& ctx) {
    std::lock_guard l(mutex_);
    try {
        lib_ = &TBibliotecaOPC::carrega(pasta_);
        carregaParametros(ctx);
    } catch (const std::exception& e) {
        ctx.monitor().registraErro(QString::fromUtf8(e.what()));
        registraErroSetup(ctx, m::ERROR_9994);
    }
    try {
        estacaoLinha1_ = ValorConfiguracao(QStringLiteral("estacao_esteira_linha_1")).toString();
        estacaoLinha2_ = ValorConfiguracao(QStringLiteral("estacao_esteira_linha_2")).toString();
    } catch (const std::exception& e) {
        // Without the settings no label acknowledgement is written; the boxes still flow.
        ctx.monitor().registraErro(QString::fromUtf8(e.what()));
    }
    if (!ConectaServidorOPC(TagServer)) {
        // Without its PLC the line cannot take a box: the operator is told and the station
        // stays stopped.
        ctx.estado().vERRO = m::ERROR_9995;
        mostraAviso(QMessageBox::Warning, QStringLiteral(".:: Advertência ::."), m::ERROR_9995);
        throw AbortoSilencioso(true);
    }
    adicionaItens(ctx, true);
}

void TCanalOPC::carregaParametros(TContextoCanal& ctx) {
    Query q;
    q.setSql(kParametrosPLC);
    q.param(QStringLiteral("codigo_empresa")) = ctx.linha().linha[QStringLiteral("CODIGO_EMPRESA")];
    q.param(QStringLiteral("estacao")) = ctx.linha().nomeEstacao;
    q.open();
    TagServer = q.field(QStringLiteral("PLC_TAG_SERVER")).toString();
    TagIdent = q.field(QStringLiteral("PLC_TAG_IDENTIFICADOR")).toString();
    TagRead = q.field(QStringLiteral("PLC_TAG_READ_ITEM1")).toString();
    TagWrite = q.field(QStringLiteral("PLC_TAG_WRITE_ITEM1")).toString();
}

// The set-up's errors are rows of the log at once, on the selected line.
void TCanalOPC::registraErroSetup(TContextoCanal& ctx, const TMensagemErro& mensagem) {
    ctx.estado().vERRO = mensagem;
    TRegistroFalha r;
    r.mensagem_erro = mensagem;
    r.id_linha_producao = ctx.linha().idLinha;
    ctx.GravaRegistro(r);
    ctx.monitor().registraErro(mensagem);
}

bool TCanalOPC::ConectaServidorOPC(const QString& servidor) {
    myitemlist.clear();
    if (!lib_) return false;
    const QByteArray nome = servidor.toUtf8().left(100);
    myconnectionhandle = lib_->ConnectOPC("", nome.constData(), -1);
    if (myconnectionhandle == -1) return false;
    int32_t taxa = 0;
    float bandaMorta = 0;
    mygrouphandle = lib_->AddOPCGroup(myconnectionhandle, "", &taxa, &bandaMorta);
    const int quantidade = std::min(lib_->NumberOfOPCItems(myconnectionhandle), 100);
    char buffer[101];
    for (int i = 0; i < quantidade; ++i) {
        lib_->GetOPCItemName(myconnectionhandle, i, buffer, 100);
        myitemlist << QString::fromUtf8(buffer);
    }
    return true;
}

void TCanalOPC::adicionaItens(TContextoCanal& ctx, bool registra) {
    const std::pair<QString, int> handshake[] = {{TagWrite, kSlotPronto},
                                                 {TagIdent, kSlotIdentificador},
                                                 {TagImpL1, kSlotImpressaoL1},
                                                 {TagImpL2, kSlotImpressaoL2}};
    for (const auto& [nome, slot] : handshake) {
        if (AdicionaItemOPC(nome, slot)) continue;
        if (registra) registraErroSetup(ctx, m::ERROR_9996);
        // A lost link fails every further item: no use waiting for each.
        if (myconnectionhandle == -1) return;
    }
    for (int slot = 0; slot <= QtdeTagLeitura; ++slot) {
        if (AdicionaItemOPC(TagRead + u'[' + QString::number(slot) + u']', slot)) continue;
        if (registra) registraErroSetup(ctx, m::ERROR_9993);
        break;
    }
}

bool TCanalOPC::AdicionaItemOPC(const QString& nome, int slot) {
    ++mynumselecteditems_;
    const QByteArray item = nome.toUtf8().left(100);
    const int32_t h = lib_->AddOPCItem(myconnectionhandle, mygrouphandle, item.constData());
    itens_[static_cast<std::size_t>(slot)] = h > 0 ? h : 0;
    if (h == ORVEX_OPC_ERRO_COMUNICACAO) desconecta();
    return h > 0;
}

// ---- disconnection

void TCanalOPC::desconecta() {
    if (myconnectionhandle != -1 && lib_) {
        for (int32_t& h : itens_) {
            if (h > 0) lib_->RemoveOPCItem(myconnectionhandle, mygrouphandle, h);
            h = 0;
        }
        lib_->RemoveOPCGroup(myconnectionhandle, mygrouphandle);
        lib_->DisconnectOPC(myconnectionhandle);
    }
    itens_.fill(0);
    mynumselecteditems_ = 0;
    myconnectionhandle = -1;
}

void TCanalOPC::fecha() {
    std::lock_guard l(mutex_);
    desligado_ = true;
    desconecta();
}

// ---- handshake writes (device thread)

void TCanalOPC::EscreveItemOPC(int slot, const QString& valor) {
    std::lock_guard l(mutex_);
    if (myconnectionhandle == -1 || slot < 0 || slot >= static_cast<int>(itens_.size())) return;
    const int32_t h = itens_[static_cast<std::size_t>(slot)];
    if (h <= 0) return;
    const QByteArray texto = valor.toUtf8();
    lib_->WriteOPCItem(myconnectionhandle, mygrouphandle, h, texto.constData(), 0);
}

// The PLC's handshake: slot 98 tells it the station is ready ("1") or not ("0"); slot 99, the
// identifier, is reset once a box's data was taken.
void TCanalOPC::sinaliza(SinalEstacao sinal) {
    switch (sinal) {
        case SinalEstacao::Pronto:
            EscreveItemOPC(kSlotPronto, QStringLiteral("1"));
            break;
        case SinalEstacao::Processando:
            EscreveItemOPC(kSlotPronto, QStringLiteral("0"));
            EscreveItemOPC(kSlotIdentificador, QStringLiteral("0"));
            break;
        case SinalEstacao::EtiquetaImpressa:
            Impressao();
            break;
        case SinalEstacao::Parado:
            EscreveItemOPC(kSlotPronto, QStringLiteral("0"));
            break;
    }
}

void TCanalOPC::Impressao() {
    const QString nome = NomeEstacao().toUpper();
    if (nome == estacaoLinha1_) EscreveItemOPC(kSlotImpressaoL1, QStringLiteral("1"));
    if (nome == estacaoLinha2_) EscreveItemOPC(kSlotImpressaoL2, QStringLiteral("1"));
}

// ---- reading step (reading thread)

TCanalOPC::Resultado TCanalOPC::leSlot(int slot, QString& texto) {
    std::lock_guard l(mutex_);
    if (myconnectionhandle == -1) return Resultado::LinkPerdido;
    const int32_t h = itens_[static_cast<std::size_t>(slot)];
    if (h <= 0) return Resultado::Falhou;
    char valor[kTamanhoValor] = {};
    int64_t tempo = 0;
    int32_t qualidade = 0;
    const int32_t r = lib_->ReadOPCItem(myconnectionhandle, mygrouphandle, h, valor, kTamanhoValor,
                                        &tempo, &qualidade);
    texto = QString::fromUtf8(valor);
    // Kept for the monitor; a value of bad or uncertain quality is not read as a value (a
    // dropped character would shift the whole box string).
    myquality = qualidade;
    lib_->ConvertFileTimeToVBDate(&tempo, &mytimestamp);
    if (r == ORVEX_OPC_ERRO_COMUNICACAO) {
        desconecta();
        return Resultado::LinkPerdido;
    }
    return r == ORVEX_OPC_OK && qualidade == kQualidadeBoa ? Resultado::Lido : Resultado::Falhou;
}

// Whether the PLC's identifier is up; a failed read is the pass's error.
bool TCanalOPC::identificadorErguido(TErroCaixa& erro, bool& linkPerdido) {
    QString texto;
    const Resultado r = leSlot(kSlotIdentificador, texto);
    if (r == Resultado::Lido) return texto == u"1";
    erro = m::ERROR_9996;
    linkPerdido = r == Resultado::LinkPerdido;
    return false;
}

QString TCanalOPC::passo(TContextoCanal& ctx, TErroCaixa& erro, bool& linkPerdido) {
    if (!identificadorErguido(erro, linkPerdido)) return {};
    QString caixa;
    for (int slot = 0; slot <= QtdeTagLeitura; ++slot) {
        QString texto;
        const Resultado r = leSlot(slot, texto);
        bool numero = false;
        const int codigo = texto.toInt(&numero);
        if (r != Resultado::Lido ||
            (!texto.isEmpty() && (!numero || codigo < 0 || codigo > 0xFFFF))) {
            erro = m::ERROR_9997;
            linkPerdido = r == Resultado::LinkPerdido;
            return {};
        }
        if (!texto.isEmpty()) caixa += QChar(static_cast<char16_t>(codigo));
    }
    // A PLC that lowered the identifier while the slots were read is writing its next box: what
    // was read may be half of each, so the pass is left to the next poll.
    if (!identificadorErguido(erro, linkPerdido)) return {};
    return caixa == ctx.estado().FStringAnterior ? QString() : caixa;
}

bool TCanalOPC::pausa(TContextoCanal& ctx, std::chrono::milliseconds espera) {
    ctx.aguardaTroca([](TTrocaDados::Estado&) { return false; },
                     TTrocaDados::Relogio::now() + espera);
    return !ctx.Terminated();
}

bool TCanalOPC::reconecta(TContextoCanal& ctx) {
    {
        std::lock_guard l(mutex_);
        if (desligado_ || !ConectaServidorOPC(TagServer)) return false;
        adicionaItens(ctx, false);
    }
    ctx.monitor().registraStatus(QStringLiteral("Conexão com o PLC restabelecida"));
    // The PLC learns again that the station is ready.
    ctx.Aguardando();
    return true;
}

// Polls the identifier until a new box's data waits. A failure is reported once, as the error of
// a box without data; while it lasts the pass is repeated after a pause, and a lost link is
// opened again with a growing pause between attempts.
QString TCanalOPC::LeituraEsteira(TContextoCanal& ctx) {
    while (!ctx.Terminated()) {
        {
            std::lock_guard l(mutex_);
            if (desligado_) return {};
        }
        if (conexao() == -1 && !reconecta(ctx)) {
            espera_ = std::min(std::max(espera_ * 2, kPausaFalha), kMaiorEsperaReconexao);
            pausa(ctx, espera_);
            continue;
        }
        TErroCaixa erro;
        bool linkPerdido = false;
        const QString caixa = passo(ctx, erro, linkPerdido);
        if (erro.isEmpty()) {
            falhaAtual_.clear();
            espera_ = 0ms;
            if (!caixa.isEmpty()) return caixa;
            pausa(ctx, kPausaLeitura);
            continue;
        }
        // A lost link starts a failure of its own, even during a failure of the same code.
        const QString falha =
            linkPerdido ? erro.texto() + QStringLiteral(" (conexão perdida)") : erro.texto();
        if (falha != falhaAtual_) {
            falhaAtual_ = falha;
            ctx.monitor().registraErro(falha);
            ctx.estado().vERRO = erro;
            return {};
        }
        if (!linkPerdido) pausa(ctx, kPausaFalha);
    }
    return {};
}

}  // namespace orvex

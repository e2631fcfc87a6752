/*
 * Prepares the demo database for a load run, plays the conveyor that sends boxes over TCP, and
 * then judges from the log table what became of the boxes. The setup functions write straight to
 * the orvex_pcp tables through the Connection they are given. After the run,
 * desfechosPorPreEtiqueta folds the log rows into one Desfecho per pre-label, and Contagem::soma
 * adds up their tipo() for the report. conferencia works apart from those counts and compares the
 * tables with each other.
 */
#include "tests/host/plant/PlantaSobCarga.h"

#include <cmath>
#include <set>
#include <utility>

namespace orvex::test {

// Unset, non-numeric, zero and negative values give the default, so the result is above zero
// whenever the default is.
int numeroDoAmbiente(const char* nome, int padrao) {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue(nome, &ok);
    return ok && n > 0 ? n : padrao;
}

// Host and port change in one update, so the line cannot pair the new port with its former host.
void ligaLinhaNaPorta(Connection& c, int linha, quint16 porta) {
    Params p;
    p[QStringLiteral("linha")] = linha;
    p[QStringLiteral("porta")] = porta;
    p[QStringLiteral("endereco")] = QStringLiteral("127.0.0.1");
    c.execute(QStringLiteral("update orvex_pcp.linha_producao set port_automatizacao = :porta,"
                             " host_automatizacao = :endereco where id_linha_producao = :linha"),
              p);
}

// There is no where clause: the quantity of each row in the table is overwritten.
void itensSemFim(Connection& c) {
    c.execute(
        QStringLiteral("update orvex_pcp.item_tabela_pcp set quantidade_produzir = 100000000"));
}

void inserePreEtiqueta(Connection& c, qlonglong id, int linha, int sequencialProduto,
                       const QString& codigo) {
    Params p;
    p[QStringLiteral("id")] = id;
    // A missing code is stored as null, not as an empty string.
    p[QStringLiteral("codigo")] = codigo.isEmpty() ? Value::null() : Value(codigo);
    p[QStringLiteral("linha")] = linha;
    p[QStringLiteral("produto")] = sequencialProduto;
    c.execute(QStringLiteral("insert into orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_alfa,"
                             " id_linha_producao, sequencial_produto, amostra, amostra_automatica,"
                             " ultima_etiqueta_lote) values (:id, :codigo, :linha, :produto, 'N',"
                             " 0, 0)"),
              p);
}

int produtoDaPreEtiqueta(qlonglong preEtiqueta) {
    // The remainder cycles through 0, 1, 2: 1000000001 gives 101, 1000000003 gives 103 and
    // 1000000004 gives 101 again. The id must be at least 1000000001, since a smaller one can make
    // the remainder negative and caixaTorfresma uses it as an array index.
    return 101 + static_cast<int>((preEtiqueta - 1000000001) % 3);
}

QByteArray caixaTorfresma(qlonglong preEtiqueta) {
    const int tipo = produtoDaPreEtiqueta(preEtiqueta) - 101;
    const int gramas[] = {20000, 15000, 10000};
    // The numbers are zero-padded to fixed widths of 9 and 10 digits. Pre-label 5000000001 has
    // remainder 1, so it gives 1002 and 15000 and the string "0000010025000000001R1 10%15000g". In
    // "%%3" the first percent sign stays as text and the second starts the placeholder.
    return QStringLiteral("%1%2R1 10%%3g")
        .arg(1001 + tipo, 9, 10, QChar(u'0'))
        .arg(preEtiqueta, 10, 10, QChar(u'0'))
        .arg(gramas[tipo])
        .toLatin1();
}

bool Esteira::conecta(quint16 porta) {
    // Dropping any earlier connection first lets the same object reconnect after the station was
    // stopped, and discards answers left unread.
    socket_.abort();
    socket_.connectToHost(QHostAddress::LocalHost, porta);
    return socket_.waitForConnected(10000);
}

// True means the bytes were handed to the system, not that the station has read them; only
// resposta() shows that.
bool Esteira::envia(const QByteArray& caixa) {
    socket_.write(caixa);
    return socket_.waitForBytesWritten(5000);
}

// Waits in slices of at most 200 ms, so that the deadline and the connection state are checked
// again between them. Once bytes have come, the 50 ms waits that gather the rest may run past the
// deadline.
QString Esteira::resposta(const QDeadlineTimer& ate) {
    QByteArray resposta;
    while (resposta.isEmpty()) {
        if (ate.hasExpired() || socket_.state() != QAbstractSocket::ConnectedState) return {};
        if (socket_.waitForReadyRead(static_cast<int>(qMin<qint64>(200, ate.remainingTime()))))
            resposta += socket_.readAll();
    }
    // A registered box whose label failed gets a second answer right after the first.
    while (socket_.waitForReadyRead(50)) resposta += socket_.readAll();
    return QString::fromLatin1(resposta);
}

Desfecho::Tipo Desfecho::tipo() const {
    // Failed rows are left out of this test, so one lot row, one registered row and two failed
    // rows still count as registered.
    if (lotes == 1 && gerados == 1) return Tipo::Registrada;
    if (lotes == 0 && gerados == 0 && falhas > 0) return Tipo::Falhou;
    // desfechosPorPreEtiqueta never yields this case, as each row it reads raises gerados or
    // falhas. It is the outcome of a default Desfecho, which stands for a pre-label absent from
    // that map.
    if (lotes == 0 && gerados == 0 && falhas == 0) return Tipo::Perdida;
    return Tipo::Dobrada;
}

QString Desfecho::descricao() const {
    return QStringLiteral("%1 lot entries, %2 registered rows, %3 failed rows")
        .arg(lotes)
        .arg(gerados)
        .arg(falhas);
}

// Rows are read in id order, so that erro ends up holding the code of the latest failed row.
std::map<qlonglong, Desfecho> desfechosPorPreEtiqueta(Connection& c) {
    std::map<qlonglong, Desfecho> d;
    std::set<std::pair<qlonglong, qint64>> entradas;
    const ResultSet rs = c.execute(
        QStringLiteral("select id_pre_etiqueta, id_lote_entrada, mensagem_erro"
                       " from orvex_pcp.producao_automatica where id_pre_etiqueta is not null"
                       " order by id_producao_automatica"));
    for (const auto& linha : rs.rows) {
        Desfecho& x = d[linha[0].toInt64()];
        if (!linha[1].isVoid()) {
            ++x.lotes;
            // The set is keyed by pre-label and entry together: two rows of one pre-label naming
            // the same entry add 2 to lotes but 1 to entradas.
            if (entradas.emplace(linha[0].toInt64(), linha[1].toInt64()).second) ++x.entradas;
        }
        const QString mensagem = linha[2].toString();
        if (mensagem == u"Gerado Lote Entrada") {
            ++x.gerados;
        } else {
            ++x.falhas;
            // Keeps the part before the first colon, so "ERROR_0002: text" becomes "ERROR_0002".
            // Without a colon indexOf gives -1, and left(-1) keeps the whole message.
            x.erro = mensagem.left(mensagem.indexOf(u':'));
        }
    }
    return d;
}

// The message is not looked at: a row without a pre-label is taken as a failure.
std::map<QString, qint64> falhasSemPreEtiqueta(Connection& c) {
    std::map<QString, qint64> f;
    const ResultSet rs = c.execute(QStringLiteral(
        "select string_plc from orvex_pcp.producao_automatica where id_pre_etiqueta is null"));
    for (const auto& linha : rs.rows) ++f[linha[0].toString()];
    return f;
}

QStringList conferencia(Connection& c) {
    QStringList problemas;
    // Comparing with "<> 1" catches an entry with no registered row as well as one with two. An
    // aggregate without group by returns exactly one row, so front() has something to read.
    const qint64 orfas =
        c.execute(QStringLiteral("select count(*) from orvex_pcp.lote_entrada le where"
                                 " (select count(*) from orvex_pcp.producao_automatica pa"
                                 " where pa.id_lote_entrada = le.id_lote_entrada"
                                 " and pa.mensagem_erro = 'Gerado Lote Entrada') <> 1"))
            .rows.front()
            .front()
            .toInt64();
    if (orfas > 0)
        problemas
            << QStringLiteral("%1 lot entries without exactly one registered log row").arg(orfas);

    // Entry weights are picked with "in" rather than joined to the log, because an entry named by
    // two log rows would then be added twice: a 20 kg entry would count as 40 kg.
    const ResultSet lotes = c.execute(
        QStringLiteral("select l.id_lote_separacao, l.peso_produzido,"
                       " (select sum(pe.peso_liquido) from orvex_pcp.pre_etiqueta pe"
                       "   where pe.id_lote_separacao = l.id_lote_separacao),"
                       " (select sum(le.peso) from orvex_pcp.lote_entrada le"
                       "   where le.id_lote_entrada in (select pa.id_lote_entrada"
                       "    from orvex_pcp.pre_etiqueta pe join orvex_pcp.producao_automatica pa"
                       "     on pa.id_pre_etiqueta = pe.id_pre_etiqueta"
                       "    where pe.id_lote_separacao = l.id_lote_separacao))"
                       " from orvex_pcp.lote_separacao l"));
    for (const auto& lote : lotes.rows) {
        const double produzido = lote[1].toDouble(), preEtiquetas = lote[2].toDouble(),
                     entradas = lote[3].toDouble();
        // The sums are compared as doubles, so differences up to 1e-6 pass as rounding.
        if (std::fabs(produzido - preEtiquetas) > 1e-6 || std::fabs(produzido - entradas) > 1e-6)
            problemas << QStringLiteral(
                             "separation lot %1 weighs %2 kg; its pre-labels %3 kg, their lot "
                             "entries %4 kg")
                             .arg(lote[0].toInt64())
                             .arg(produzido)
                             .arg(preEtiquetas)
                             .arg(entradas);
    }
    return problemas;
}

void Contagem::soma(const Desfecho& desfecho) {
    switch (desfecho.tipo()) {
        case Desfecho::Tipo::Registrada:
            ++registradas;
            break;
        case Desfecho::Tipo::Falhou:
            ++falhas;
            // Codes are counted only for boxes that failed for good, so the numbers in erros add
            // up to falhas. A registered box with earlier failed rows adds nothing here.
            ++erros[desfecho.erro];
            break;
        case Desfecho::Tipo::Perdida:
            ++perdidas;
            break;
        case Desfecho::Tipo::Dobrada:
            ++dobradas;
            break;
    }
}

QString Contagem::texto() const {
    QStringList porErro;
    for (const auto& [erro, quantas] : erros)
        porErro << QStringLiteral("%1 %2").arg(erro).arg(quantas);
    // The bracketed list appears only when there are failures, in order of code, as in "2 failed
    // (ERROR_0002 2), 0 lost".
    const QString detalhe =
        porErro.isEmpty() ? QString() : QStringLiteral(" (") + porErro.join(u", ") + u')';
    return QStringLiteral("%1 registered, %2 failed%3, %4 lost, %5 doubled or inconsistent")
        .arg(registradas)
        .arg(falhas)
        .arg(detalhe)
        .arg(perdidas)
        .arg(dobradas);
}

}  // namespace orvex::test

/*
 * Builds one picture of the plant's current day from a handful of queries and computes the figures
 * derived from it. The database's time is read first, since it sets both the day's bounds and the
 * age of each station row. The lines come next, because station rows and logged boxes are then
 * attached to them by line id, and rows of an unlisted line are dropped. Each logged box is folded
 * into its line's counters, per-minute map and product weights, which giveaway() and recentRate()
 * later sum. Open lots stand apart from the lines.
 */
#include "monitor/PlantSnapshot.h"

#include "database/Connection.h"

#include <algorithm>

namespace orvex::monitor {

namespace {

// Taking the time from the database keeps the day's bounds and the row ages independent of this
// machine's clock.
const QString kNow = QStringLiteral("select sysdate agora from dual");

// This list decides what the snapshot covers: a line that is inactive or not automated gets no
// entry, so its state row and boxes find no place either. The order here is the order of `lines`.
const QString kLines = QStringLiteral(
    "select id_linha_producao, descricao, fornecedor_esteira_automat\n"
    "  from orvex_pcp.linha_producao\n"
    " where ativa = 1 and utiliza_esteira_automatizada = 1\n"
    " order by id_linha_producao");

const QString kStationRows = QStringLiteral(
    "select id_linha_producao, nome_estacao, processo, estado, status, filas, banco_disponivel,\n"
    "       ultima_caixa, versao, duracao_buckets, caixas_medidas, soma_duracao,\n"
    "       data_atualizacao\n"
    "  from orvex_estacao.estado_estacao");

// The day's log through its creation-time index; each box's lot entry, product and order item
// by their keys. Only the head of the message is needed to tell its outcome and error code.
const QString kBoxesOfTheDay = QStringLiteral(
    "select pa.id_linha_producao, pa.data_criacao, substr(pa.mensagem_erro, 1, 19) mensagem,\n"
    "       le.sequencial_produto, nvl(le.peso_padrao_real, le.peso) peso,\n"
    "       pr.codigo_produto, pr.descricao, pr.peso_liquido, pr.peso_bruto,\n"
    "       i.limite_minimo_peso, i.limite_maximo_peso\n"
    "  from orvex_pcp.producao_automatica pa\n"
    "  left join orvex_pcp.lote_entrada le on le.id_lote_entrada = pa.id_lote_entrada\n"
    "  left join orvex_ven.produto pr on pr.sequencial_produto = le.sequencial_produto\n"
    "  left join orvex_pcp.item_tabela_pcp i on i.id_item_tabela_pcp = le.id_item_tabela_pcp\n"
    " where pa.data_criacao >= :hoje and pa.data_criacao < :amanha");

// The left join keeps a lot whose product row is missing; its code and description are then null.
const QString kOpenLots = QStringLiteral(
    "select ls.sequencial_produto, ls.sequencia_lote, ls.peso_produzido, ls.peso_limite_lote,\n"
    "       pr.codigo_produto, pr.descricao\n"
    "  from orvex_pcp.lote_separacao ls\n"
    "  left join orvex_ven.produto pr on pr.sequencial_produto = ls.sequencial_produto\n"
    " where ls.data_lote >= :hoje and ls.data_lote < :amanha and ls.situacao = 'A'\n"
    " order by ls.sequencial_produto, ls.sequencia_lote");

// Exactly 19 characters, the length the box query cuts the message to, so the equality test in
// addBox also accepts longer messages that begin this way. Change the text and the substr length
// together.
const QString kRegistered = QStringLiteral("Gerado Lote Entrada");
const QString kErrorPrefix = QStringLiteral("ERROR_");

// A row's values by column name.
class RowReader {
public:
    // Keeps references only: the result set and the row must outlive the reader.
    RowReader(const ResultSet& rs, const std::vector<Value>& row) : rs_(rs), row_(row) {}
    const Value& operator[](const char* column) const {
        return row_.at(static_cast<std::size_t>(rs_.columnIndex(QLatin1String(column))));
    }

private:
    const ResultSet& rs_;
    const std::vector<Value>& row_;
};

// Parses "channel=count" items split by semicolons, in their order. Items without a name or an
// equals sign are skipped and an unreadable count becomes 0: "a=3;;=4;b=x" gives (a, 3) and (b,
// 0).
QList<QPair<QString, int>> queuesOf(const QString& text) {
    QList<QPair<QString, int>> queues;
    for (const QString& item : text.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype eq = item.indexOf(u'=');
        if (eq > 0) queues.append({item.left(eq), item.mid(eq + 1).toInt()});
    }
    return queues;
}

// Counts fill the buckets from the lowest bound up. Missing ones stay 0 and extra ones are
// ignored, so "2;5" gives 2, 5 and six zeros.
std::array<std::uint64_t, kBucketCount> bucketsOf(const QString& text) {
    std::array<std::uint64_t, kBucketCount> buckets{};
    const QStringList counts = text.split(u';');
    for (qsizetype i = 0; i < std::min<qsizetype>(counts.size(), kBucketCount); ++i)
        buckets[static_cast<std::size_t>(i)] = counts[i].toULongLong();
    return buckets;
}

StationRow stationRowOf(const RowReader& r) {
    StationRow s;
    s.station = r["NOME_ESTACAO"].toString();
    s.process = r["PROCESSO"].toInt64();
    s.state = r["ESTADO"].toString();
    s.status = r["STATUS"].toString();
    s.queues = queuesOf(r["FILAS"].toString());
    s.databaseAvailable = r["BANCO_DISPONIVEL"].toInt() != 0;
    s.lastBox = r["ULTIMA_CAIXA"].toDateTime();
    s.version = r["VERSAO"].toString();
    s.buckets = bucketsOf(r["DURACAO_BUCKETS"].toString());
    s.boxes = static_cast<std::uint64_t>(r["CAIXAS_MEDIDAS"].toInt64());
    s.seconds = r["SOMA_DURACAO"].toDouble();
    s.written = r["DATA_ATUALIZACAO"].toDateTime();
    return s;
}

// The weight limits a box of the product was checked against: its order item's, or the share
// of the product's gross weight the station takes when the item sets none.
ProductDay productOf(const RowReader& r) {
    ProductDay p;
    p.product = r["SEQUENCIAL_PRODUTO"].toInt();
    p.code = r["CODIGO_PRODUTO"].toString();
    p.description = r["DESCRICAO"].toString();
    p.nominal = r["PESO_LIQUIDO"].toDouble();
    const double bruto = r["PESO_BRUTO"].toDouble();
    const double minimo = r["LIMITE_MINIMO_PESO"].toDouble();
    const double maximo = r["LIMITE_MAXIMO_PESO"].toDouble();
    // Each limit falls back on its own. With a gross weight of 10 and no item limits the range is
    // 7 to 17; an item that sets only a minimum of 9 makes it 9 to 17.
    p.minimum = minimo > 0 ? minimo : bruto * 0.7;
    p.maximum = maximo > 0 ? maximo : bruto * 1.7;
    return p;
}

// Sorts one log row into the line's figures. The per-minute map and lastLogged take registered and
// failed boxes alike; weights come from registered ones only.
void addBox(LineDay& line, const RowReader& r) {
    const QString message = r["MENSAGEM"].toString();
    const bool registered = message == kRegistered;
    const bool failed = message.startsWith(kErrorPrefix);
    if (!registered && !failed) return;  // a reply sent again, a link's note: no box of its own
    const QDateTime created = r["DATA_CRIACAO"].toDateTime();
    // The key is the minute of the day: 14:05 gives 14 * 60 + 5 = 845.
    ++line.boxesPerMinute[created.time().hour() * 60 + created.time().minute()];
    // The query sets no order, so the newest time has to be found by comparing.
    if (!line.lastLogged.isValid() || created > line.lastLogged) line.lastLogged = created;
    if (failed) {
        ++line.failed;
        // Ten characters are the prefix plus four more, as in "ERROR_0005"; the rest of the
        // message would split one code into many keys.
        ++line.failuresByCode[message.left(10)];
        return;
    }
    ++line.registered;
    // The left joins can leave a box without a lot entry. It stays counted as registered but
    // belongs to no product.
    if (r["SEQUENCIAL_PRODUTO"].isVoid()) return;
    const int product = r["SEQUENCIAL_PRODUTO"].toInt();
    auto it = line.products.find(product);
    // Names and limits come from the first row read for the product; its later boxes only add
    // their weights.
    if (it == line.products.end()) it = line.products.insert(product, productOf(r));
    it->weights.push_back(r["PESO"].toDouble());
}

// Binds the date and the next one for the half-open range in both day queries, so a row at
// 23:59:59 is in and one at the next midnight is out.
Params dayOf(const QDateTime& now) {
    Params p;
    p[QStringLiteral("hoje")] = now.date();
    p[QStringLiteral("amanha")] = now.date().addDays(1);
    return p;
}

void readLines(Connection& c, PlantSnapshot& s) {
    const ResultSet rs = c.execute(kLines);
    for (const auto& row : rs.rows) {
        const RowReader r(rs, row);
        LineDay line;
        line.id = r["ID_LINHA_PRODUCAO"].toInt();
        line.description = r["DESCRICAO"].toString();
        line.supplier = r["FORNECEDOR_ESTEIRA_AUTOMAT"].toString();
        s.lines.push_back(std::move(line));
    }
}

// The pointer leads into the `lines` vector and holds only while no line is added, which is why
// readLines must be finished first. Null means the line isn't in the snapshot.
LineDay* lineOf(PlantSnapshot& s, int id) {
    const auto it =
        std::find_if(s.lines.begin(), s.lines.end(), [id](const LineDay& l) { return l.id == id; });
    return it == s.lines.end() ? nullptr : &*it;
}

void readStationRows(Connection& c, PlantSnapshot& s) {
    // A database no station of this version has opened yet has no state rows.
    if (!c.hasTable(QStringLiteral("orvex_estacao.estado_estacao"))) return;
    const ResultSet rs = c.execute(kStationRows);
    for (const auto& row : rs.rows) {
        const RowReader r(rs, row);
        LineDay* line = lineOf(s, r["ID_LINHA_PRODUCAO"].toInt());
        if (!line) continue;
        line->row = stationRowOf(r);
        line->hasRow = true;
        // An age of 15 s is still fresh, 16 s is not. A row rewritten after `now` was read has a
        // negative age and counts as fresh.
        line->hasStation =
            line->row.written.isValid() && line->row.written.secsTo(s.now) <= kFreshSeconds;
    }
}

void readBoxes(Connection& c, PlantSnapshot& s) {
    const ResultSet rs = c.execute(kBoxesOfTheDay, dayOf(s.now));
    for (const auto& row : rs.rows) {
        const RowReader r(rs, row);
        if (LineDay* line = lineOf(s, r["ID_LINHA_PRODUCAO"].toInt())) addBox(*line, r);
    }
}

void readLots(Connection& c, PlantSnapshot& s) {
    const ResultSet rs = c.execute(kOpenLots, dayOf(s.now));
    for (const auto& row : rs.rows) {
        const RowReader r(rs, row);
        SeparationLot lot;
        lot.product = r["SEQUENCIAL_PRODUTO"].toInt();
        lot.code = r["CODIGO_PRODUTO"].toString();
        lot.description = r["DESCRICAO"].toString();
        lot.sequence = r["SEQUENCIA_LOTE"].toInt();
        lot.weight = r["PESO_PRODUZIDO"].toDouble();
        lot.limit = r["PESO_LIMITE_LOTE"].toDouble();
        s.lots.push_back(std::move(lot));
    }
}

}  // namespace

// Boxes below nominal add 0 instead of offsetting heavier ones: with nominal 10, weights of 10.2,
// 9.9 and 10.5 give 0.7. Without a nominal weight the result is 0, as otherwise each box's whole
// weight would count.
double ProductDay::giveaway() const {
    if (nominal <= 0) return 0;
    double kg = 0;
    for (double w : weights) kg += std::max(0.0, w - nominal);
    return kg;
}

QString LineDay::state() const {
    return hasStation ? row.state : QStringLiteral("no station");
}

// The window is the current minute and the nine before it: at minute 845, keys 836 to 845. The
// upper check leaves out boxes logged after `now`. The map holds one day, so just after midnight
// the window has fewer minutes but the divisor stays 10.
double LineDay::recentRate(const QDateTime& now) const {
    const int minute = now.time().hour() * 60 + now.time().minute();
    int boxes = 0;
    for (auto it = boxesPerMinute.lowerBound(minute - 9); it != boxesPerMinute.end(); ++it)
        if (it.key() <= minute) boxes += it.value();
    return boxes / 10.0;
}

// The order matters: `now` before the queries that use it, and the lines before the rows attached
// to them. An error in any step leaves no partial snapshot for the caller.
PlantSnapshot readSnapshot(Connection& c) {
    PlantSnapshot s;
    s.now = c.execute(kNow).rows.at(0).at(0).toDateTime();
    readLines(c, s);
    readStationRows(c, s);
    readBoxes(c, s);
    readLots(c, s);
    return s;
}

}  // namespace orvex::monitor

/*
 * Builds a classic label by letting the database format it. The data query runs first, to learn
 * its columns and their kinds; each layout field then becomes an expression of a second query
 * wrapped around the same SQL, whose rows are the label's text. The generated column names carry
 * the record number, which later shows where a line ends. For printing, a spool file is reserved,
 * filled and sent, and the lot entry may be taken back when that does not succeed. Without
 * printing, the same generation only returns the bytes.
 */
#include "labels/LayoutClassico.h"

#include "common/Clock.h"
#include "common/TextRules.h"
#include "database/DatabaseError.h"
#include "database/DatabaseUtilities.h"
#include "database/Query.h"
#include "labels/EtiquetaImpressa.h"
#include "labels/ImpressaoArquivo.h"
#include "labels/LabelParameters.h"
#include "labels/LabelText.h"
#include "labels/LoteEntrada.h"
#include "labels/U_EtiquetaZPL.h"
#include "labels/U_GeraEtiquetaProducao.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <memory>

namespace orvex {

namespace {

// Names that a spool file of the same box may take besides its own, one per second.
constexpr int tentativasNomeArquivo = 11;
// What the operator reads when the label was given up on purpose (inactive layout, no free
// spool file name).
const char* const operacaoCancelada = "Operation aborted";

// Caught in imprime as an ordinary exception, so it ends in falhaMontagem like a layout error,
// with this text as the reason. LabelJobCancelled, by contrast, is passed on.
struct OperacaoCancelada : std::runtime_error {
    OperacaoCancelada() : std::runtime_error(operacaoCancelada) {}
};

// Doubling each quote keeps the text inside its SQL literal: D'OESTE becomes 'D''OESTE'.
QString literal(const QString& text) {
    QString quoted = text;
    quoted.replace(u'\'', QStringLiteral("''"));
    return u'\'' + quoted + u'\'';
}

// A column name as a quoted identifier; a quote inside the name is doubled, so the name can
// never end the identifier early.
QString identificador(const QString& name) {
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// Fixes the comma as decimal sign and the point as group sign, whatever the session's settings.
// The doubled quotes stand for single ones inside the SQL literal.
const QString numericCharacters = QStringLiteral("'NLS_NUMERIC_CHARACTERS='',.'''");

// Trimming wins over a fixed width. RPAD both fills and cuts: with a width of 5, AB gets three
// blanks and ABCDEFG becomes ABCDE.
QString expressaoConstante(const CampoLayout& c) {
    const QString C = literal(c.conteudo);
    if (c.eliminaEspacoVazio) return QStringLiteral("TRIM(%1)").arg(C);
    return c.fixo ? QStringLiteral("RPAD(%1, %2)").arg(C).arg(c.tamanho) : C;
}

// The field's column in the form of its kind; empty for a kind a label cannot show.
QString expressaoColuna(const CampoLayout& c, ColumnKind kind) {
    const QString C = identificador(c.conteudo), F = literal(c.formato);
    const QString T = QString::number(c.tamanho);
    switch (kind) {
        case ColumnKind::Number: {
            const QString n = QStringLiteral("TO_CHAR(%1, %2, %3)").arg(C, F, numericCharacters);
            if (c.eliminaEspacoVazio)
                return c.fixo ? QStringLiteral("TRIM(%1)").arg(n)
                              : QStringLiteral("TRIM( %1)").arg(n);
            // TO_CHAR leaves a leading blank for the sign of a positive number, so the text is
            // trimmed before it is padded: 1.5 in the format 0D00 with a width of 6 gives "1,50"
            // and two blanks. Without a fixed width that leading blank stays.
            return c.fixo ? QStringLiteral("RPAD(TRIM(%1), %2)").arg(n, T) : n;
        }
        case ColumnKind::DateTime: {
            const QString d = QStringLiteral("TO_CHAR(%1 , %2)").arg(C, F);
            if (c.eliminaEspacoVazio)
                return c.fixo ? QStringLiteral("TRIM(%1)").arg(d)
                              : QStringLiteral("TRIM( %1)").arg(d);
            return c.fixo ? QStringLiteral("RPAD(%1, %2)").arg(d, T) : d;
        }
        case ColumnKind::Text:
            if (c.eliminaEspacoVazio) return QStringLiteral("TRIM(%1)").arg(C);
            return c.fixo ? QStringLiteral("RPAD(%1, %2)").arg(C, T) : C;
        // The empty result makes the field drop out of the generated query.
        case ColumnKind::Blob:
            break;
    }
    return {};
}

// For these two types the field's content is the name of a data column; for any other it is
// constant text.
bool campoDeColuna(const CampoLayout& c) {
    return c.tipo == u"V" || c.tipo == u"U";
}

// The record key of a generated column: its name up to the first "_".
QString chaveRegistro(const QString& column) {
    // Both X3 and X3_1 give X3, so the columns of one record have equal keys.
    const qsizetype underscore = column.indexOf(u'_');
    return underscore < 0 ? column : column.left(underscore);
}

QString pastaSpool() {
    QString temp = DiretorioTemporario();
    // The slash is needed because the folder name is appended directly.
    if (temp.isEmpty()) temp = QDir::tempPath() + u'/';
    return temp + QStringLiteral("ORVEX/");
}

// A box number as part of a file name: separators and control characters cannot lead the
// file elsewhere.
QString nomeSeguro(const QString& numeroCaixa) {
    // Box 12/A becomes 12_A, and a name of ".." becomes "__".
    QString name = numeroCaixa;
    for (QChar& ch : name)
        if (ch == u'/' || ch == u'\\' || ch.unicode() < 32) ch = u'_';
    return name == u"." || name == u".." ? QString(name).replace(u'.', u'_') : name;
}

// A classic label's generated lines, with the data query that fed them.
struct LinhasClassicas {
    ResultSet linhas;
    // Set when a field of type "U" was met; it decides how the bytes are made and which way the
    // label is sent.
    bool unicode = false;
    // Kept together with the bound values so that the message for a label without data can list
    // them.
    QString dataSql;
    Params params;
};

LinhasClassicas geraLinhasClassicas(const QString& alias, const LayoutHeader& header,
                                    const TEtiqueta& e) {
    // A query carried by the record, when not empty after trimming, replaces the layout's in both
    // steps below.
    const QString fixa = trimControl(e.sqlFixaImpressao);
    LinhasClassicas gerado;
    gerado.dataSql = fixa.isEmpty() ? header.sql : fixa;
    Query dados(alias);
    dados.setSql(gerado.dataSql);
    const TParametrosEtiquetaList parametros = classicLabelParameters(gerado.dataSql, e);
    // A declared name without a catalogue entry is passed over here and gets no value.
    for (const QString& name : declaredParameters(gerado.dataSql))
        if (const TParametrosEtiqueta* entry = parametros.GetParam(name))
            dados.param(name) = valueOfType(entry->valor, entry->tipoDados);
    // Has to be open before the second query is written, because its result supplies the column
    // names and kinds.
    dados.open();
    gerado.params = dados.params();

    Query gerada(alias);
    gerada.setSql(consultaLayoutClassico(leCamposLayout(alias, header.idLayout), gerado.dataSql,
                                         dados.result(), gerado.unicode));
    // The generated query contains the same SQL and so declares the same parameters; it must run
    // with the same values.
    gerada.params() = dados.params();
    gerada.open();
    gerado.linhas = gerada.result();
    return gerado;
}

// A Unicode layout's text: its fields in order, "UNICODE" columns decoded.
QString textoUnicode(const ResultSet& linhas) {
    QString texto;
    for (const auto& row : linhas.rows)
        for (qsizetype c = 0; c < linhas.columns.size(); ++c) {
            const QString value = row[static_cast<std::size_t>(c)].asText();
            // MontaCampoLayout put the mark into the column name; such a column holds hexadecimal
            // text. Fields and rows follow each other without separators.
            texto += linhas.columns[c].contains(QLatin1String("UNICODE"))
                         ? HexParaTexto(value.toLatin1())
                         : value;
        }
    return texto;
}

// The spool file's bytes: one Windows-1252 line per record and row.
QByteArray bytesSpool(const ResultSet& linhas) {
    QByteArray bytes;
    for (const QString& line : linhasLayoutClassico(linhas)) bytes += toWindows1252(line) + "\r\n";
    return bytes;
}

// One label being built from a classic layout.
class EtiquetaClassica {
public:
    // Keeps references to the job, its label record and the header, so all three must outlive this
    // object.
    EtiquetaClassica(TGeraEtiquetaTesteira& job, const LayoutHeader& header)
        : job_(job), e_(job.etiqueta), header_(header), alias_(job.dataBaseNameThread) {}

    bool imprime();

private:
    void monta();
    void criaArquivoSpool();
    bool tentaCriar(const QString& path);
    QString mensagemSemDados(const QString& dataSql, const Params& params) const;
    void enviaUnicode(const ResultSet& linhas);
    void escreveLinhas(const ResultSet& linhas);
    void falhaMontagem(const QString& textoErro);
    bool envia();
    void desfaz(const QString& motivo);
    MensagemOperador mensagens() {
        return [this](const QString& texto, int fonte) { job_.mostraMensagem(texto, fonte); };
    }

    TGeraEtiquetaTesteira& job_;
    TEtiqueta& e_;
    const LayoutHeader& header_;
    QString alias_;
    // Null until a free name was found; the file it owns is removed when imprime ends.
    std::unique_ptr<QFile> spool_;
    // True only once the whole text is written and the file is closed, the condition for sending
    // it.
    bool arquivoCompleto_ = false;
    bool desfeito_ = false;
    bool impresso_ = false;
    // The bytes as written, kept for the announcement that follows a successful print.
    QByteArray conteudoSpool_;
};

bool EtiquetaClassica::imprime() {
    // Runs on every way out, an exception included, so that the spool file does not stay behind
    // and the Unicode mark does not pass to the job's next label.
    const auto ends = qScopeGuard([this] {
        if (spool_) {
            spool_->close();
            spool_->remove();
        }
        job_.Impressaodll = false;
    });
    try {
        monta();
    } catch (const LabelJobCancelled&) {
        // A cancelled job goes to the caller as it is, with no message and no taking back here.
        throw;
    } catch (const std::exception& error) {
        falhaMontagem(QString::fromUtf8(error.what()));
    }
    // Also reached after a failure that falhaMontagem has dealt with, so the layout's use is
    // recorded whether or not the label came out.
    if (header_.idLayout != 0) SetaDataUtilizacaoLayout(alias_, header_.idLayout);
    if (e_.setaImpressaoClassificacaoFinalRastreabilidade && !trimControl(e_.cracha).isEmpty())
        MarcaRegistroAbate(e_, alias_);
    // A Unicode label was already sent during assembly; here only a complete spool file goes out.
    if (arquivoCompleto_ && !job_.Impressaodll) impresso_ = envia();
    return impresso_;
}

void EtiquetaClassica::monta() {
    // Reserved for every label, though a Unicode one leaves the file empty and goes straight to
    // the port.
    criaArquivoSpool();
    // A void flag counts as active; only a stored zero stops the label.
    if (!header_.ativo.isVoid() && header_.ativo.toDouble() == 0) {
        job_.mostraMensagem(QStringLiteral("O Layout Informado(%1) encontra-se inativo! Por "
                                           "favor, verifique!")
                                .arg(labeltext::shortestDecimal(header_.idLayout)),
                            20);
        throw OperacaoCancelada();
    }
    const LinhasClassicas gerado = geraLinhasClassicas(alias_, header_, e_);
    job_.Impressaodll = gerado.unicode;
    // Returns without an exception: the spool file stays incomplete, so nothing is sent and
    // imprime reports the label as not printed.
    if (gerado.linhas.rows.empty()) {
        const QString texto = mensagemSemDados(gerado.dataSql, gerado.params);
        desfaz(QStringLiteral("02-") + texto);
        job_.mostraMensagem(texto, 20);
        return;
    }
    if (gerado.unicode)
        enviaUnicode(gerado.linhas);
    else
        escreveLinhas(gerado.linhas);
}

void EtiquetaClassica::criaArquivoSpool() {
    const QString pasta = pastaSpool();
    QDir().mkpath(pasta);
    const QString base = pasta + QStringLiteral("etiqueta_") + nomeSeguro(e_.numeroCaixa);
    // Box 123 first tries etiqueta_123; if that name is taken, the date and time are added to it.
    if (tentaCriar(base)) return;
    for (int i = 0; i < tentativasNomeArquivo; ++i)
        if (tentaCriar(base + localNow().toString(QStringLiteral("ddMMyy_HH_mm_ss")))) return;
    throw OperacaoCancelada();
}

// Creating the file only when no file has the name also keeps it from a job that overlaps.
bool EtiquetaClassica::tentaCriar(const QString& path) {
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
    // Taken over only after the open succeeded. The cleanup in imprime can therefore not remove a
    // file that belongs to another job.
    spool_ = std::move(file);
    return true;
}

// Lists each declared parameter with the value it was bound to; a name without a bound value shows
// nothing after the equals sign.
QString EtiquetaClassica::mensagemSemDados(const QString& dataSql, const Params& params) const {
    QString texto = QStringLiteral(
                        "Etiqueta não impressa, faça a pesagem novamente.Layout (%1) ! "
                        "Parametros: ")
                        .arg(labeltext::shortestDecimal(header_.idLayout));
    const QStringList nomes = declaredParameters(dataSql);
    for (const QString& name : nomes) {
        const Value* value = params.find(name);
        texto += name + QStringLiteral(" = ") + (value ? value->asText() : QString()) + u'\r';
    }
    return texto + QStringLiteral("Total parametros: %1").arg(nomes.size());
}

void EtiquetaClassica::enviaUnicode(const ResultSet& linhas) {
    const QString texto = textoUnicode(linhas);
    try {
        EnviaZPLPorta(texto, e_.portaImpressora);
        // Set before the announcement, so that an exception raised there does not turn a sent
        // label into an unsent one.
        impresso_ = true;
        avisaEtiquetaImpressa(texto.toUtf8());
    } catch (const std::exception&) {
        // Unicode labels that do not reach the port are not printed; nothing is taken back.
    }
}

void EtiquetaClassica::escreveLinhas(const ResultSet& linhas) {
    const QByteArray bytes = bytesSpool(linhas);
    // The flush brings out errors that buffering would hide, such as a full disk, while the
    // exception can still reach falhaMontagem.
    if (spool_->write(bytes) != bytes.size() || !spool_->flush())
        throw std::runtime_error(spool_->errorString().toStdString());
    // Closed before sending, because the printing functions open the file again by its name.
    spool_->close();
    arquivoCompleto_ = true;
    conteudoSpool_ = bytes;
}

void EtiquetaClassica::falhaMontagem(const QString& textoErro) {
    const QString mensagem =
        QStringLiteral(
            "Erro ao Imprimir Etiqueta. Verifique Lay-Out de Impressão !\r%1 - %2!\r\r%3")
            .arg(labeltext::shortestDecimal(header_.idLayout), header_.descricao, textoErro);
    job_.mostraMensagem(mensagem, 9);
    desfaz(QStringLiteral("03-") + mensagem);
    // Keeps imprime from sending the file, even if the failure came after it was complete.
    arquivoCompleto_ = false;
}

bool EtiquetaClassica::envia() {
    const QString arquivo = spool_->fileName();
    QString condicao;
    // The two functions report in opposite ways, 0 for a scheduled job and true for a failed port,
    // so both are turned into "sent". The empty printer name selects the default queue, and only
    // the port route can fill the condition.
    const bool enviado = e_.usaSpoolImpressora ? ImprimeArquivoSpool(arquivo, {}, mensagens()) == 0
                                               : !ImprimeArquivoPorta(arquivo, e_.portaImpressora,
                                                                      mensagens(), &condicao);
    if (enviado) {
        avisaEtiquetaImpressa(conteudoSpool_);
        return true;
    }
    if (!condicao.isEmpty()) job_.defineMotivoFalha(condicao);
    desfaz(QStringLiteral("04-Falha na impressão"));
    return false;
}

void EtiquetaClassica::desfaz(const QString& motivo) {
    // The first reason stands. If showing the "no data" message raises an ordinary exception,
    // falhaMontagem comes here a second time, and the entry must not be taken back twice.
    if (desfeito_) return;
    desfeito_ = true;
    job_.DesfazLoteEntrada(motivo);
}

}  // namespace

std::vector<CampoLayout> leCamposLayout(const QString& databaseName, double idLayout) {
    Query q(databaseName);
    // The order by record and then by field matters: linhasLayoutClassico expects the columns of
    // one record to be neighbours.
    q.setSql(QStringLiteral(
        "select r.ordem ordem_registro, l.ID_LAYOUT_EXP_CAMPO, l.ID_LAYOUT_EXP_REGISTRO, l.ORDEM, "
        "l.TIPO, l.FORMATO, l.TAMANHO, l.CONTEUDO, l.NOME, l.ELIMINA_ESPACO_VAZIO, r.FIXO "
        "from orvex_ven.LAYOUT_EXP_CAMPO l, orvex_ven.LAYOUT_EXP_REGISTRO r "
        "where l.id_layout_exp_registro = r.id_layout_exp_registro "
        "and r.id_layout_exp = :id_layout_exp order by r.ordem, l.ordem"));
    q.param(QStringLiteral("id_layout_exp")) = idLayout;
    q.open();
    std::vector<CampoLayout> campos;
    // The values are given by position and must stay in the order in which CampoLayout takes them.
    for (; !q.eof(); q.next())
        campos.push_back({q.field(QStringLiteral("ORDEM_REGISTRO")).toInt(),
                          q.field(QStringLiteral("TIPO")).toString(),
                          q.field(QStringLiteral("FORMATO")).toString(),
                          q.field(QStringLiteral("TAMANHO")).toInt(),
                          q.field(QStringLiteral("CONTEUDO")).toString(),
                          q.field(QStringLiteral("ELIMINA_ESPACO_VAZIO")).toInt() == 1,
                          q.field(QStringLiteral("FIXO")).toInt() == 1});
    return campos;
}

// A constant AB of record 2 with a fixed width of 5 becomes " RPAD('AB', 5) AS X2"; a kind that
// cannot be shown gives an empty text.
QString MontaCampoLayout(const CampoLayout& campo, const ResultSet& dados, bool& unicode) {
    QString expressao;
    QString nome = QStringLiteral("X%1").arg(campo.ordemRegistro);
    if (!campoDeColuna(campo)) {
        expressao = expressaoConstante(campo);
    } else {
        const int column = dados.columnIndex(campo.conteudo);
        // Stops with the field's name before the database is given a query that refers to an
        // unknown column.
        if (column < 0)
            throw DatabaseError(QStringLiteral("Campo '%1' não encontrado na consulta do layout")
                                    .arg(campo.conteudo));
        if (campo.tipo == u"U") {
            // Set but not cleared here, so one such field makes the whole label Unicode; the
            // caller has to start with false.
            unicode = true;
            nome += QStringLiteral("UNICODE");
        }
        expressao = expressaoColuna(campo, dados.kinds[static_cast<std::size_t>(column)]);
    }
    return expressao.isEmpty() ? QString() : u' ' + expressao + QStringLiteral(" AS ") + nome;
}

QString consultaLayoutClassico(const std::vector<CampoLayout>& campos, const QString& dataSql,
                               const ResultSet& dados, bool& unicode) {
    QString lista;
    for (const CampoLayout& campo : campos) {
        const QString expressao = MontaCampoLayout(campo, dados, unicode);
        if (expressao.isEmpty()) continue;
        lista += lista.isEmpty() ? QStringLiteral("SELECT ") + expressao
                                 : QStringLiteral(", \r") + expressao;
    }
    // With no usable field, a single null column keeps the statement valid, and there is still one
    // row for each data row.
    if (lista.isEmpty()) return QStringLiteral("SELECT NULL LINHA FROM (") + dataSql + u')';
    // As a subquery, the data SQL lets the field expressions refer to its columns by name.
    return lista + QStringLiteral("   FROM (") + dataSql + u')';
}

// Columns X1, X1_1 and X2 holding A, B and C give the lines AB and C; each further row starts its
// own lines.
QStringList linhasLayoutClassico(const ResultSet& linhas) {
    QStringList saida;
    for (const auto& row : linhas.rows) {
        QString buffer;
        for (qsizetype c = 0; c < linhas.columns.size(); ++c) {
            const QString texto = row[static_cast<std::size_t>(c)].asText();
            // A change of key between neighbouring columns closes the line of the record before.
            if (c > 0 && chaveRegistro(linhas.columns[c]) != chaveRegistro(linhas.columns[c - 1])) {
                saida.append(trimControl(buffer));
                buffer.clear();
            }
            buffer += texto;
        }
        // No later column closes the row's last record, so it is added here.
        saida.append(trimControl(buffer));
    }
    return saida;
}

// Gives UTF-8 for a Unicode layout and Windows-1252 lines otherwise, the same forms that are
// announced after printing.
QByteArray etiquetaLayoutClassico(const QString& databaseName, const LayoutHeader& header,
                                  const TEtiqueta& etiqueta) {
    const LinhasClassicas gerado = geraLinhasClassicas(databaseName, header, etiqueta);
    return gerado.unicode ? textoUnicode(gerado.linhas).toUtf8() : bytesSpool(gerado.linhas);
}

// The temporary object lives for this one label, and its spool file is cleaned up before the
// result is returned.
bool ImprimeLayoutClassico(TGeraEtiquetaTesteira& job, const LayoutHeader& header) {
    return EtiquetaClassica(job, header).imprime();
}

}  // namespace orvex

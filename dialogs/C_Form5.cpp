/*
 * Builds a small hierarchy of dialogs that ends in a screen listing accounting inconsistencies,
 * with a printable report. The base lays out a white toolbar strip above a client area, the middle
 * class adds closing and lets Enter move the focus, and the last class fills both areas. Each
 * constructor relies on the one before it, since buttons go into ToolBar1 and widgets into the
 * client layout. Query rows pass through the model to the grid, and the report reads the same
 * model, so it prints what was last loaded.
 */
#include "dialogs/C_Form5.h"

#include "common/Formats.h"
#include "database/DatabaseUtilities.h"
#include "dialogs/QueryModel.h"
#include "dialogs/ToolButtons.h"
#include "dialogs/U_Preview.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvex {

namespace {

// The owner deletes the panel as its Qt parent. Without autoFillBackground a child widget lets its
// parent show through, and the white palette colour would have no effect.
QFrame* whitePanel(QWidget* owner, const QString& name) {
    auto* panel = new QFrame(owner);
    panel->setObjectName(name);
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, Qt::white);
    panel->setPalette(palette);
    return panel;
}

// The next column shown in a grid, wrapping from the last to the first.
int nextShownColumn(const QTableView& grid, int column) {
    // The grid must have a model. Starting from -1 tries column 0 first, and with 6 columns the
    // step from 5 wraps to 0. If every column is hidden, the given column is returned unchanged.
    const int count = grid.model()->columnCount();
    for (int step = 1; step <= count; ++step) {
        const int candidate = (column + step) % count;
        if (!grid.isColumnHidden(candidate)) return candidate;
    }
    return column;
}

}  // namespace

// ---- TF_Global_Form5

TF_Global_Form5::TF_Global_Form5(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("<Inserir um Título>"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Panel_ToolBar = whitePanel(this, QStringLiteral("Panel_ToolBar"));
    auto* barLayout = new QVBoxLayout(Panel_ToolBar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(0);
    Panel_TopToolBar = whitePanel(Panel_ToolBar, QStringLiteral("Panel_TopToolBar"));
    Panel_TopToolBar->setFixedHeight(5);
    ToolBar1 = new QToolBar(Panel_ToolBar);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setStyleSheet(QStringLiteral("QToolBar { background: white; border: none; }"));
    Panel_Separator_1 = whitePanel(Panel_ToolBar, QStringLiteral("Panel_Separator_1"));
    Panel_Separator_1->setFixedHeight(3);
    Bevel_Panel = new QFrame(Panel_ToolBar);
    Bevel_Panel->setObjectName(QStringLiteral("Bevel_Panel"));
    Bevel_Panel->setFrameShape(QFrame::HLine);
    Bevel_Panel->setFrameShadow(QFrame::Sunken);
    barLayout->addWidget(Panel_TopToolBar);
    barLayout->addWidget(ToolBar1);
    barLayout->addWidget(Panel_Separator_1);
    barLayout->addWidget(Bevel_Panel);
    layout->addWidget(Panel_ToolBar);

    // Derived forms put their content here; the stretch factor of 1 gives this area all the height
    // the toolbar leaves over.
    client_ = new QVBoxLayout;
    client_->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(client_, 1);
}

QToolButton* TF_Global_Form5::addToolButton(const QString& name, const QString& text,
                                            const QString& hint) {
    // The orvex:: qualifier is needed: inside the class the plain name finds this member, which
    // hides the free function.
    QToolButton* button = orvex::addToolButton(ToolBar1, name, text, hint);
    button->setFixedSize(70, 26);
    return button;
}

// ---- TF_Single_Form5

TF_Single_Form5::TF_Single_Form5(QWidget* owner) : TF_Global_Form5(owner) {
    // Lists the title bar buttons explicitly and leaves out maximise; a derived form that wants it
    // has to add the flag.
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    B_Sair = addToolButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                           QStringLiteral("Fechar a tela"));
    connect(B_Sair, &QToolButton::clicked, this, &TF_Single_Form5::B_SairClick);
    Sair1 = new QAction(QStringLiteral("&Sair"), this);
    Sair1->setObjectName(QStringLiteral("Sair1"));
    Sair1->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(Sair1, &QAction::triggered, this, &TF_Single_Form5::Sair1Click);
    // The Escape shortcut works only once the action belongs to the widget. With the
    // ActionsContextMenu policy, the same action also appears in the right-click menu.
    addAction(Sair1);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    // Key events go to the focused child, not to the form, so the filter is set on the
    // application. It therefore sees events of every window, and eventFilter has to narrow them
    // down.
    qApp->installEventFilter(this);
}

TF_Single_Form5::~TF_Single_Form5() {
    // Matches the install in the constructor, so that no event reaches the filter while the rest
    // of the form is being destroyed.
    qApp->removeEventFilter(this);
}

bool TF_Single_Form5::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    auto* focused = qobject_cast<QWidget*>(watched);
    // Accepts only the focused widget inside this form. isAncestorOf is false for widgets in other
    // windows, so Enter in a dialog opened from here is left alone.
    if (!focused || !isAncestorOf(focused) || focused != QApplication::focusWidget()) return false;
    // A true result swallows the key, so Enter does not go on to press a default button.
    return FormKeyPress(focused);
}

bool TF_Single_Form5::FormKeyPress(QWidget* focused) {
    // Multi-line editors keep Enter for line breaks.
    if (qobject_cast<QPlainTextEdit*>(focused) || qobject_cast<QTextEdit*>(focused)) return false;
    if (auto* grid = qobject_cast<QTableView*>(focused)) {
        if (!grid->model() || grid->model()->columnCount() == 0) return true;
        const QModelIndex current = grid->currentIndex();
        const int row = current.isValid() ? current.row() : 0;
        // With no current cell the row is 0 and the search starts at -1, which selects the first
        // shown column. Otherwise the move stays in the same row and wraps at its end.
        const int column = nextShownColumn(*grid, current.isValid() ? current.column() : -1);
        grid->setCurrentIndex(grid->model()->index(row, column));
        return true;
    }
    // Other widgets hand the focus on in tab order, including a focused button, which Enter does
    // not click.
    focusNextChild();
    return true;
}

// ---- TF_ProcessarContabilizacaoInconsistencia

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget* owner)
    : TF_Single_Form5(owner) {
    setObjectName(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
    setWindowTitle(QStringLiteral("Inconsistências Contábeis"));
    // Adds to the flags set by the base constructor; passing the new flag alone would discard
    // them.
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    ToolBar1->addSeparator();
    B_Imprime = addToolButton(QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                              QStringLiteral("Imprimir o relatório"));
    connect(B_Imprime, &QToolButton::clicked, this,
            &TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick);

    model_ = new TQueryModel(this);
    model_->setColumns({{QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("Empresa")},
                        {QStringLiteral("DATA"), QStringLiteral("Data")},
                        {QStringLiteral("CHAVE"), QStringLiteral("Chave")},
                        {QStringLiteral("ESPECIE"), QStringLiteral("Espécie")},
                        {QStringLiteral("DOCUMENTO"), QStringLiteral("Documento")},
                        {QStringLiteral("DESCRICAO"), QStringLiteral("Descrição")}});
    cxGrid1 = new QTableView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setModel(model_);
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->horizontalHeader()->setStretchLastSection(true);
    clientLayout()->addWidget(cxGrid1, 1);
    footerTotal = new QLabel(this);
    footerTotal->setObjectName(QStringLiteral("footerTotal"));
    clientLayout()->addWidget(footerTotal);
    resize(900, 500);

    // The grid shows descricao, cut to 250 characters, while i.* keeps the full descricao_erro in
    // the result for the report. The SQL must be set before the first load below.
    Q_Inconsistencia.setSql(QStringLiteral(
        "select i.*, substr(i.descricao_erro, 1, 250) descricao "
        "from orvex_fis.inconsistencia_contabilizacao i order by i.data, i.especie"));
    reabreInconsistencias();

    // Company and period are fixed when the form is created and appear only in the report header.
    sEmpresaContabil = NomeEmpresa(EmpresaAtual().toDouble());
    const QString today = formats::formatDate(DataHoraServidor().date());
    sPeriodoContabil = today + QStringLiteral(" a ") + today;
}

TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia() = default;

// Runs the query again and refreshes everything that depends on it. The total is taken from the
// model, so it must come after setResult.
void TF_ProcessarContabilizacaoInconsistencia::reabreInconsistencias() {
    Q_Inconsistencia.close();
    Q_Inconsistencia.open();
    model_->setResult(Q_Inconsistencia.result());
    footerTotal->setText(formats::formatFloat(QStringLiteral("Total:,0"), model_->rowCount()));
}

// Builds the report from the rows already in the model, without running the query again. The
// caller owns the returned object.
std::unique_ptr<TTabularReport> TF_ProcessarContabilizacaoInconsistencia::Relatorio() const {
    auto report = std::make_unique<TTabularReport>(
        QStringLiteral("Relação Inconsistências Contabilização"),
        std::vector<TTabularReport::Column>{{QStringLiteral("Empresa"), 1, Qt::AlignRight},
                                            {QStringLiteral("Espécie"), 1.2, Qt::AlignLeft},
                                            {QStringLiteral("Documento"), 1.5, Qt::AlignLeft},
                                            {QStringLiteral("Descrição"), 5, Qt::AlignLeft},
                                            {QStringLiteral("Data"), 1.3, Qt::AlignLeft},
                                            {QStringLiteral("Chave"), 1.5, Qt::AlignLeft}});
    report->setPageSize(QPageSize(QPageSize::A4));
    report->setHeaderLines({QStringLiteral("Empresa: ") + sEmpresaContabil,
                            QStringLiteral("Período: ") + sPeriodoContabil});
    report->setFooterText(QStringLiteral("Orvex"));
    for (int row = 0; row < model_->rowCount(); ++row) {
        QStringList cells;
        // The order of these fields must match the report columns above, which differs from the
        // order in the grid. DESCRICAO_ERRO supplies the uncut description.
        for (const char* field :
             {"CODIGO_EMPRESA", "ESPECIE", "DOCUMENTO", "DESCRICAO_ERRO", "DATA", "CHAVE"})
            cells.append(TQueryModel::displayText(model_->value(row, QString::fromLatin1(field))));
        report->addRow(cells);
    }
    return report;
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick() {
    // Built anew for each click and kept alive until printReport returns.
    const std::unique_ptr<TTabularReport> report = Relatorio();
    printReport(*report, this);
}

}  // namespace orvex

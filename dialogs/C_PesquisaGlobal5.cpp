/*
 * Runs modal search windows: a caller's SELECT is listed in a grid, narrowed by a typed value,
 * sorted by a click on a column title, and the picked row comes back as a value or, in the report
 * variant, as a list of texts. The column search windows wrap the SELECT as a subquery, keep the
 * statement in texto and swap its WHERE or ORDER BY before running it again. TF_PesquisaGlobal
 * edits the caller's own text and binds :WordSearch instead. Rows reach the grid through reopen(),
 * and an Open call reads its result before its guard closes the query.
 */
#include "dialogs/C_PesquisaGlobal5.h"

#include "common/Headless.h"
#include "dialogs/QueryModel.h"
#include "dialogs/ToolButtons.h"
#include "dialogs/U_MensagemPadrao.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace orvex {

namespace {

// Predicado writes this name into the SQL after a colon and runSearch binds the value under it, so
// both must use the same constant.
const QString kValorPesquisa = QStringLiteral("valor_pesquisa");

// The hourglass while a query runs, restored on every way out.
class HourglassCursor {
public:
    // Qt keeps override cursors on a stack, so this set needs exactly one restore; nested searches
    // then unwind correctly.
    HourglassCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~HourglassCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor twice and pop one that belongs to somebody else.
    HourglassCursor(const HourglassCursor&) = delete;
    HourglassCursor& operator=(const HourglassCursor&) = delete;
};

// Closes a window's query when Open returns, also by an exception.
class CloseQueryOnExit {
public:
    CloseQueryOnExit(orvex::Query& query, TQueryModel& model) : query_(query), model_(model) {}
    // A return expression is evaluated before locals are destroyed, so currentValue() in an Open
    // still sees the rows. After Open the model is empty, and whatever is needed later must have
    // been copied out.
    ~CloseQueryOnExit() {
        query_.close();
        model_.clear();
    }
    CloseQueryOnExit(const CloseQueryOnExit&) = delete;
    CloseQueryOnExit& operator=(const CloseQueryOnExit&) = delete;

private:
    // References to members of the window, which outlives the guard because the guard is a local
    // of that window's own method.
    orvex::Query& query_;
    TQueryModel& model_;
};

// Adds the action to the widget itself, which serves both as its shortcut and as an item of its
// context menu. WidgetShortcut limits the key to the moment the widget has the focus; with a
// window-wide context the Return of the grid and the Return of the value edit would be ambiguous.
QAction* addShortcutAction(QWidget* owner, const QString& name, const QString& text,
                           const QKeySequence& key) {
    auto* action = new QAction(text, owner);
    action->setObjectName(name);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WidgetShortcut);
    owner->addAction(action);
    return action;
}

// Also the list of operators that may be pasted into the SQL: Predicado rejects whatever is
// neither here nor one of the three LIKE words.
const QStringList& comparisonOperators() {
    static const QStringList list{QStringLiteral("="), QStringLiteral("<"),  QStringLiteral("<="),
                                  QStringLiteral(">"), QStringLiteral(">="), QStringLiteral("<>")};
    return list;
}

// The position matters to callers, because DefaultOperator counts from 1 in this order: 1 is
// "Iniciado", 3 is "Contendo" and 4 is "=".
QStringList operatorsStartingWithPrefix() {
    return QStringList{QStringLiteral("Iniciado"), QStringLiteral("Finalizado"),
                       QStringLiteral("Contendo")} +
           comparisonOperators();
}

// Same operators in another order, so the same DefaultOperator means something else here: 1 is
// "Contendo" and 2 is "Iniciado".
QStringList operatorsStartingWithContains() {
    return QStringList{QStringLiteral("Contendo"), QStringLiteral("Iniciado"),
                       QStringLiteral("Finalizado")} +
           comparisonOperators();
}

}  // namespace

// ---- SearchWindowBase

SearchWindowBase::SearchWindowBase(QWidget* owner, const QString& searchName,
                                   const QString& searchCaption)
    : QDialog(owner) {
    setWindowTitle(QStringLiteral("Pesquisa "));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    B_OK = addToolButton(bar, QStringLiteral("B_OK"), QStringLiteral("&OK"), QString());
    B_Cancela =
        addToolButton(bar, QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), QString());
    searchButton = addToolButton(bar, searchName, searchCaption, QString());
    B_Tabela = addToolButton(bar, QStringLiteral("B_Tabela"), QStringLiteral("&Tabela"), QString());
    setToolButtonVisible(B_Tabela, false);
    layout->addWidget(bar);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    panelLayout_ = new QHBoxLayout(Panel1);
    Word_Search = new QLineEdit(Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    panelLayout_->addWidget(Word_Search, 1);
    layout->addWidget(Panel1);

    // The model is a child of the window and is filled by reopen(); until the first reopen the
    // grid has nothing to show.
    DataSource1 = new TQueryModel(this);
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(DataSource1);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->horizontalHeader()->setSectionsClickable(true);
    layout->addWidget(DBGrid1, 1);
    // Needs the grid, the value edit and the search button already built, since it reads the
    // button's caption for the menu item.
    buildGridMenu();
    resize(640, 420);

    connect(B_OK, &QToolButton::clicked, this, &QDialog::accept);
    connect(B_Cancela, &QToolButton::clicked, this, &QDialog::reject);
    // The lambdas call virtual methods at click time, when the derived window is complete, so its
    // own search, double click and sort run.
    connect(searchButton, &QToolButton::clicked, this, [this] { search(); });
    connect(DBGrid1, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { gridDoubleClick(index.row()); });
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { sortByField(DataSource1->fieldOfColumn(column)); });
}

void SearchWindowBase::buildGridMenu() {
    DBGrid1->setContextMenuPolicy(Qt::ActionsContextMenu);
    gridSearchAction = addShortcutAction(DBGrid1, QStringLiteral("Localizar1"),
                                         searchButton->text(), QKeySequence(Qt::Key_F3));
    QAction* ok = addShortcutAction(DBGrid1, QStringLiteral("OK1"), QStringLiteral("OK"),
                                    QKeySequence(Qt::Key_Return));
    // Replaces the single key set above: Key_Return is the main key and Key_Enter the one on the
    // numeric keypad.
    ok->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    QAction* cancel = addShortcutAction(DBGrid1, QStringLiteral("Cancela1"),
                                        QStringLiteral("Cancela"), QKeySequence(Qt::Key_Escape));
    connect(gridSearchAction, &QAction::triggered, this, [this] { search(); });
    connect(ok, &QAction::triggered, this, [this] { gridEnter(); });
    connect(cancel, &QAction::triggered, this, &QDialog::reject);

    // With this policy the edit shows its own actions as its pop-up menu in place of the standard
    // editing menu.
    Word_Search->setContextMenuPolicy(Qt::ActionsContextMenu);
    QAction* find = addShortcutAction(Word_Search, QStringLiteral("Localizar2"),
                                      QStringLiteral("Localizar"), QKeySequence(Qt::Key_Return));
    find->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    // A search may accept the window when it finds a single row, so the focus moves to the grid
    // only if the window is still open.
    connect(find, &QAction::triggered, this, [this] {
        search();
        if (isVisible()) DBGrid1->setFocus();
    });
}

void SearchWindowBase::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

// Without a screen no show event arrives, so FormShow is called by hand; TF_PesquisaGlobal depends
// on this, as its query is first run there. Accepted is the answer handed to execModal for that
// case.
int SearchWindowBase::showModal() {
    if (isHeadless()) FormShow();
    return execModal(*this, objectName(), QDialog::Accepted);
}

// Rows without a current cell count as pointing at the first one: three rows and no valid index
// give 0, while an empty list gives -1.
int SearchWindowBase::currentRow() const {
    if (DataSource1->rowCount() == 0) return -1;
    const QModelIndex current = DBGrid1->currentIndex();
    return current.isValid() ? current.row() : 0;
}

// The field index starts at 0 here, whereas the ResultField of the callers starts at 1; hence
// their "- 1".
Value SearchWindowBase::currentValue(int field) const {
    const int row = currentRow();
    return row < 0 ? Value::null() : DataSource1->value(row, field);
}

// The order matters: the model takes the new result, afterOpen may then hide columns, and only
// after that is the current cell chosen, in the first visible column. With ROWID hidden in column
// 0, the cell is row 0, column 1. If open() throws, the model has not yet been given a new result.
void SearchWindowBase::reopen() {
    Query.open();
    DataSource1->setResult(Query.result());
    afterOpen();
    if (DataSource1->rowCount() > 0) {
        int column = 0;
        while (column + 1 < DataSource1->columnCount() && DBGrid1->isColumnHidden(column)) ++column;
        DBGrid1->setCurrentIndex(DataSource1->index(0, column));
    }
}

// ---- ColumnSearchWindow

ColumnSearchWindow::ColumnSearchWindow(QWidget* owner, const QString& searchName,
                                       const QString& searchCaption, const QStringList& operators)
    : SearchWindowBase(owner, searchName, searchCaption) {
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox2 = new QComboBox(Panel1);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->addItems(operators);
    RadioMaiuscula = new QRadioButton(QStringLiteral("&Maiúsculas"), Panel1);
    RadioMaiuscula->setObjectName(QStringLiteral("RadioMaiuscula"));
    // The three radio buttons share Panel1 as parent, so Qt makes them exclude each other; upper
    // case is the starting choice.
    RadioMaiuscula->setChecked(true);
    RadioMinuscula = new QRadioButton(QStringLiteral("Mi&núsculas"), Panel1);
    RadioMinuscula->setObjectName(QStringLiteral("RadioMinuscula"));
    RadioIdentico = new QRadioButton(QStringLiteral("&Idêntico"), Panel1);
    RadioIdentico->setObjectName(QStringLiteral("RadioIdentico"));
    panelLayout()->addWidget(ComboBox1);
    panelLayout()->addWidget(ComboBox2);
    for (QRadioButton* radio : {RadioMaiuscula, RadioMinuscula, RadioIdentico})
        panelLayout()->addWidget(radio);
}

// Must fold the column the same way valueForCase folds the value. With RadioMaiuscula checked, the
// column is wrapped in upper() and a typed "Silva" is bound as "SILVA"; changing one side alone
// would make matching rows disappear.
QString ColumnSearchWindow::columnExpression(const QString& field) const {
    const QString column = quotedIdentifier(field);
    if (RadioMaiuscula->isChecked()) return QStringLiteral("upper(%1)").arg(column);
    if (RadioMinuscula->isChecked()) return QStringLiteral("lower(%1)").arg(column);
    return column;
}

QString ColumnSearchWindow::valueForCase(const QString& value) const {
    if (RadioMaiuscula->isChecked()) return value.toUpper();
    if (RadioMinuscula->isChecked()) return value.toLower();
    return value;
}

// Splits the condition into SQL text and bound value. With upper case on, "silva" under "Contendo"
// gives "LIKE :valor_pesquisa" and "%SILVA%", under "Iniciado" "SILVA%", and under ">=" it gives
// ">= :valor_pesquisa" and "SILVA". An empty value under "Contendo" becomes "%%", which puts no
// limit on the text.
ColumnSearchWindow::Condicao ColumnSearchWindow::Predicado(const QString& operador,
                                                           const QString& valor) const {
    const QString value = valueForCase(trimControl(valor));
    const QString like = QStringLiteral("LIKE :") + kValorPesquisa;
    if (operador == u"Contendo") return {like, u'%' + value + u'%'};
    if (operador == u"Iniciado") return {like, value + u'%'};
    if (operador == u"Finalizado") return {like, u'%' + value};
    // The operator becomes part of the statement, so an unknown one throws. That includes the
    // empty text of a combo box with nothing selected.
    if (!comparisonOperators().contains(operador))
        throw std::invalid_argument("Unknown search operator: " + operador.toStdString());
    return {operador + QStringLiteral(" :") + kValorPesquisa, value};
}

// Tag is what FormShow reads to place the focus, so this has to run before showModal. Disabling
// the grid's action keeps F3 from searching while the panel is hidden.
bool ColumnSearchWindow::setSearchPanel(pgStyle style) {
    const bool on = style == pgStyle::pgWordSearch;
    setToolButtonVisible(searchButton, on);
    Panel1->setVisible(on);
    gridSearchAction->setEnabled(on);
    Tag = on ? 1 : 0;
    return on;
}

// Starts disabled and follows textChanged, which also fires when the text is set by code. Only the
// button is affected; Enter in the edit and F3 in the grid go by their own actions.
void ColumnSearchWindow::enableSearchWhileValueTyped() {
    searchButton->setEnabled(false);
    connect(Word_Search, &QLineEdit::textChanged, this,
            [this](const QString& text) { searchButton->setEnabled(!text.isEmpty()); });
}

// texto holds the statement in editable form and Query gets a copy of its text, so each later
// change to texto needs another setSql before it takes effect. Wrapping the caller's SELECT puts
// the added WHERE and ORDER BY outside it, where they see its result columns.
void ColumnSearchWindow::buildText(const QString& head, const QString& callerSql,
                                   const QString& tail) {
    Query.close();
    texto.build(head, callerSql, tail);
    Query.setSql(texto.text());
}

// The names come from the model, so the query must have been opened first. Both defaults count
// from 1: 2 selects the second item, and 0 becomes index -1, which selects nothing.
void ColumnSearchWindow::fillSearchFields(int defaultField, int defaultOperator) {
    ComboBox1->clear();
    ComboBox1->addItems(DataSource1->fieldNames());
    ComboBox1->setCurrentIndex(defaultField - 1);
    ComboBox2->setCurrentIndex(defaultOperator - 1);
}

// Rebuilds the WHERE from the panel and runs the query again. For a field NOME with "Contendo" and
// upper case, the condition is upper() of the quoted column followed by LIKE :valor_pesquisa.
// Extra lines come after it and must therefore begin with AND or the like.
void ColumnSearchWindow::runSearch(const QStringList& extraLines) {
    const QString field = ComboBox1->currentText();
    // Only a field of the query itself can become part of the text.
    if (DataSource1->fieldIndex(field) < 0) return;
    HourglassCursor hourglass;
    const Condicao condicao = Predicado(ComboBox2->currentText(), Word_Search->text());
    texto.replaceWhere(
        QStringList{QStringLiteral("WHERE ") + columnExpression(field) + u' ' + condicao.texto} +
        extraLines);
    Query.setSql(texto.text());
    // Bound before reopen() runs the statement; the typed text reaches the database as this
    // parameter and not as part of the SQL.
    Query.param(kValorPesquisa) = condicao.valor;
    reopen();
}

// A name that is not among the query's fields is ignored, which also keeps foreign text out of the
// ORDER BY. The value of an earlier search isn't bound again here, because the query keeps its
// parameters when its text changes. A second click on the same title sorts ascending again.
void ColumnSearchWindow::sortByField(const QString& field) {
    if (DataSource1->fieldIndex(field) < 0) return;
    HourglassCursor hourglass;
    texto.replaceOrder(QStringLiteral("ORDER BY ") + quotedIdentifier(field) +
                       QStringLiteral(" ASC"));
    Query.setSql(texto.text());
    reopen();
}

// ---- TF_PesquisaGlobal5

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget* owner)
    : ColumnSearchWindow(owner, QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
                         operatorsStartingWithPrefix()) {
    setObjectName(QStringLiteral("F_PesquisaGlobal5"));
    searchButton->setToolTip(QStringLiteral("Localiza um registro"));
    enableSearchWhileValueTyped();
}

// The parameter ResultField hides the member of the same name, which plays no part here.
// Exceptions pass to the caller, with the query closed by the guard.
Value TF_PesquisaGlobal5::Open(const QString& SQL, int ResultField, int DefaultField,
                               int DefaultOperator, pgStyle Style, const QString& OrderField) {
    CloseQueryOnExit closeQuery(Query, *DataSource1);
    buildText(QStringLiteral("SELECT * FROM ("), SQL, QStringLiteral(")"));
    if (!OrderField.trimmed().isEmpty())
        texto.replaceOrder(QStringLiteral("ORDER BY ") + quotedIdentifier(OrderField.trimmed()));
    // buildText has already handed over a text without the ORDER BY, so it is set again.
    Query.setSql(texto.text());
    // Opened before the panel is prepared, since fillSearchFields takes the column names from the
    // result.
    reopen();
    const bool searchPanel = setSearchPanel(Style);
    if (searchPanel) {
        fillSearchFields(DefaultField, DefaultOperator);
        // ROWID is dropped, in any letter case, after the default has been selected, so
        // DefaultField still counts it. With ROWID, CODIGO, NOME and DefaultField 2, CODIGO is
        // selected and stays selected when ROWID goes.
        const int rowid = ComboBox1->findText(QStringLiteral("ROWID"), Qt::MatchFixedString);
        if (rowid >= 0) ComboBox1->removeItem(rowid);
    }
    if (showModal() != QDialog::Accepted) return Value::null();
    return currentValue(ResultField - 1);
}

void TF_PesquisaGlobal5::FormShow() {
    if (Tag == 1) {
        Word_Search->setFocus();
        Word_Search->selectAll();
    } else {
        DBGrid1->setFocus();
    }
}

// Runs on each reopen and sets the state of every column, visible ones too, so a column hidden for
// one query doesn't stay hidden for the next. The field remains in the model, and ResultField can
// still name it.
void TF_PesquisaGlobal5::afterOpen() {
    for (int column = 0; column < DataSource1->columnCount(); ++column)
        DBGrid1->setColumnHidden(column, DataSource1->fieldOfColumn(column).toUpper() == u"ROWID");
}

// reopen() has put the current cell on row 0, so accepting here makes Open return that single
// row's value.
void TF_PesquisaGlobal5::search() {
    runSearch();
    // A single hit is the answer.
    if (DataSource1->rowCount() == 1) accept();
}

// ---- TF_PesquisaGlobal2

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget* owner)
    : ColumnSearchWindow(owner, QStringLiteral("B_Pesquisa"), QStringLiteral("&Pesquisar"),
                         operatorsStartingWithContains()) {
    setObjectName(QStringLiteral("F_PesquisaGlobal2"));
    enableSearchWhileValueTyped();
}

// Works like the Open of TF_PesquisaGlobal5, but without an order field and with ROWID left
// visible and searchable. DefaultOperator follows the list that begins with "Contendo".
Value TF_PesquisaGlobal2::Open(const QString& SQL, int ResultField, int DefaultField,
                               int DefaultOperator, pgStyle Style) {
    CloseQueryOnExit closeQuery(Query, *DataSource1);
    buildText(QStringLiteral("SELECT * FROM ("), SQL, QStringLiteral(")"));
    reopen();
    if (setSearchPanel(Style)) fillSearchFields(DefaultField, DefaultOperator);
    if (showModal() != QDialog::Accepted) return Value::null();
    return currentValue(ResultField - 1);
}

void TF_PesquisaGlobal2::FormShow() {
    // An edit that is hidden or disabled can't take the focus, so the grid gets it. This is also
    // the path without a screen, where the window isn't visible.
    if (Tag == 1 && Word_Search->isVisible() && Word_Search->isEnabled()) {
        Word_Search->setFocus();
        Word_Search->selectAll();
    } else {
        DBGrid1->setFocus();
    }
}

// A single hit leaves the window open; the user confirms it.
void TF_PesquisaGlobal2::search() {
    runSearch();
}

// ---- TF_PesquisaGlobal

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget* owner)
    : SearchWindowBase(owner, QStringLiteral("B_Pesquisa"), QStringLiteral("&Pesquisar")) {
    setObjectName(QStringLiteral("F_PesquisaGlobal"));
    ComboModo = new QComboBox(Panel1);
    ComboModo->setObjectName(QStringLiteral("ComboModo"));
    // setWordSearchParameter goes by the index of these items, so their order is fixed: 0
    // contains, 1 starts with, 2 ends with.
    ComboModo->addItems({QStringLiteral("Conteúdo"), QStringLiteral("Iniciado por"),
                         QStringLiteral("Finalizado por")});
    panelLayout()->addWidget(ComboModo);
}

// For "silva" the indexes 0, 1 and 2 give "%SILVA%", "SILVA%" and "%SILVA". The value is put in
// upper case whatever the query does; folding the column is up to the caller's SQL.
void TF_PesquisaGlobal::setWordSearchParameter() {
    const QString text = trimControl(Word_Search->text()).toUpper();
    QString pattern = u'%' + text + u'%';
    if (ComboModo->currentIndex() == 1) pattern = text + u'%';
    if (ComboModo->currentIndex() == 2) pattern = u'%' + text;
    Query.param(QStringLiteral("WordSearch")) = pattern;
}

// The first run of the query happens here and not in Open. The edit is cleared before the pattern
// is computed, so the list starts with an empty search text. Without WordSearch the parameter is
// left as the caller set it.
void TF_PesquisaGlobal::FormShow() {
    gridSearchAction->setEnabled(WordSearch);
    Word_Search->clear();
    Panel1->setVisible(WordSearch);
    if (WordSearch) {
        Word_Search->setFocus();
        setWordSearchParameter();
    }
    Query.close();
    reopen();
}

void TF_PesquisaGlobal::search() {
    setWordSearchParameter();
    reopen();
}

// Copies the whole chosen row into Results while the model is still filled. Cancelling returns
// earlier, so Results keeps the row of the last accepted Open. Accepting an empty list stores Null
// for each field.
Value TF_PesquisaGlobal::Open() {
    CloseQueryOnExit closeQuery(Query, *DataSource1);
    if (showModal() != QDialog::Accepted) return Value::null();
    std::vector<Value> row;
    for (int field = 0; field < DataSource1->fieldNames().size(); ++field)
        row.push_back(currentValue(field));
    Results = std::move(row);
    return currentValue(ResultField - 1);
}

// Index 1 reads Results[0]. With three fields, 3 gives the last one, while 0 and 4 give Null.
Value TF_PesquisaGlobal::GetResults(int index) const {
    if (index < 1 || index > static_cast<int>(Results.size())) return Value::null();
    return Results[static_cast<std::size_t>(index - 1)];
}

// Rebuilds the caller's text around a new ORDER BY and keeps the sort state in the text itself. A
// first click on NOME appends the ascending form with its comment mark; the next click finds that
// mark and writes the descending one; a third returns to ascending. If the old order is just the
// bare column name, the ORDER BY is left out instead.
void TF_PesquisaGlobal::sortByField(const QString& field) {
    if (DataSource1->fieldIndex(field) < 0) return;
    HourglassCursor hourglass;
    // Kept whole so that a failing statement can be put back.
    const QString previous = Query.sql();
    const QString name = quotedIdentifier(field);
    const QString ascending = QStringLiteral(" ASC /* ORDER ASC */");
    // Removes one final line break, either "\n" or "\r\n", from the tail of the text.
    auto withoutLastLineBreak = [](QString text) {
        if (text.endsWith(u'\n')) text.chop(1);
        if (text.endsWith(u'\r')) text.chop(1);
        return text;
    };
    const qsizetype where = previous.indexOf(QStringLiteral("where"), 0, Qt::CaseInsensitive);
    const qsizetype order = previous.indexOf(QStringLiteral("order by"), 0, Qt::CaseInsensitive);
    // The head ends at whichever keyword comes first, or is the whole text if neither occurs. In
    // "select * from T where A = 1", "where" is at 16 and there is no "order by", so the head is
    // the first 16 characters and the condition starts at 16 + 5 = 21.
    const qsizetype firstCut = where >= 0 && (order < 0 || where < order) ? where : order;
    const QString head = firstCut >= 0 ? previous.left(firstCut) : previous;
    QString condition;
    if (where >= 0) {
        const qsizetype start = where + 5;
        condition = order > where ? previous.mid(start, order - start)
                                  : withoutLastLineBreak(previous.mid(start));
    }
    // 8 is the length of "order by"; what follows is compared with the clicked column's quoted
    // name.
    const QString oldOrder = order >= 0 ? withoutLastLineBreak(previous.mid(order + 8)) : QString();

    QString rebuilt = head;
    if (!condition.trimmed().isEmpty()) rebuilt += QStringLiteral(" where ") + condition.trimmed();
    if (oldOrder.trimmed() != name) {
        const bool wasAscending =
            previous.contains(QStringLiteral(" order by ") + name + ascending, Qt::CaseInsensitive);
        rebuilt += QStringLiteral(" order by ") + name +
                   (wasAscending ? QStringLiteral(" DESC /* ORDER DESC */") : ascending);
    }
    // Changing the text keeps the query's parameters.
    Query.setSql(rebuilt);
    // If the database refuses the rebuilt text, the user is told and the previous statement runs
    // again, so the list comes back in its old order. An error in that second run goes on to the
    // caller.
    try {
        reopen();
    } catch (const std::exception&) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Erro"),
                        QStringLiteral("Erro no filtro!"), QMessageBox::Ok, this);
        execModal(box, box.text(), QMessageBox::Ok);
        Query.setSql(previous);
        reopen();
    }
}

// ---- TF_PesquisaGlobal5Report

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(QWidget* owner)
    : ColumnSearchWindow(owner, QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
                         operatorsStartingWithPrefix()) {
    setObjectName(QStringLiteral("F_PesquisaGlobal5Report"));
    // enableSearchWhileValueTyped isn't called here, so the button works with an empty edit too,
    // which lets the user list rows by the Ativos and Inativos boxes alone.
    searchButton->setToolTip(QStringLiteral("Localiza um registro"));

    panelSelecao = new QWidget(this);
    panelSelecao->setObjectName(QStringLiteral("panelSelecao"));
    auto* selection = new QToolBar(panelSelecao);
    btnSelecionarTodos = addToolButton(selection, QStringLiteral("btnSelecionarTodos"),
                                       QStringLiteral("Selecionar Todos"), QString());
    btnDesmarcarTodos = addToolButton(selection, QStringLiteral("btnDesmarcarTodos"),
                                      QStringLiteral("Desmarcar Todos"), QString());
    btnInverterSelecao = addToolButton(selection, QStringLiteral("btnInverterSelecao"),
                                       QStringLiteral("Inverter Seleção"), QString());
    auto* selectionLayout = new QHBoxLayout(panelSelecao);
    selectionLayout->setContentsMargins(0, 0, 0, 0);
    selectionLayout->addWidget(selection);

    panelAtivo = new QWidget(this);
    panelAtivo->setObjectName(QStringLiteral("panelAtivo"));
    chkAtivos = new QCheckBox(QStringLiteral("Ativos"), panelAtivo);
    chkInativos = new QCheckBox(QStringLiteral("Inativos"), panelAtivo);
    auto* activeLayout = new QHBoxLayout(panelAtivo);
    activeLayout->addWidget(chkAtivos);
    activeLayout->addWidget(chkInativos);
    activeLayout->addStretch();

    // The base constructor installed a QVBoxLayout, so the cast holds. Both inserts go right
    // before the grid, whose index moves from 2 to 3 after the first; the result is tool bar,
    // search panel, panelAtivo, panelSelecao, grid.
    auto* layout = qobject_cast<QVBoxLayout*>(this->layout());
    layout->insertWidget(layout->indexOf(DBGrid1), panelAtivo);
    layout->insertWidget(layout->indexOf(DBGrid1), panelSelecao);

    QPalette highlight = DBGrid1->palette();
    highlight.setColor(QPalette::Highlight, QColor(10, 36, 106));
    highlight.setColor(QPalette::HighlightedText, Qt::white);
    DBGrid1->setPalette(highlight);
    // activeField_ is read when a row is coloured, not when the callback is set, so the colours
    // follow the query of the current Open. With the filter in use, rows whose flag isn't 1 are
    // red.
    DataSource1->setRowColour([this](int row) {
        if (!activeFilterShown()) return QColor(Qt::black);
        return DataSource1->value(row, activeField_).toInt() == 1 ? QColor(Qt::black)
                                                                  : QColor(Qt::red);
    });

    connect(btnSelecionarTodos, &QToolButton::clicked, this,
            &TF_PesquisaGlobal5Report::SelecionarTodos);
    connect(btnDesmarcarTodos, &QToolButton::clicked, this,
            &TF_PesquisaGlobal5Report::DesmarcarTodos);
    connect(btnInverterSelecao, &QToolButton::clicked, this,
            &TF_PesquisaGlobal5Report::InverterSelecao);
    // clicked, unlike toggled, isn't emitted by setChecked, so the presets in FormShow don't start
    // searches of their own.
    connect(chkAtivos, &QCheckBox::clicked, this, [this] { search(); });
    connect(chkInativos, &QCheckBox::clicked, this, [this] { search(); });
}

bool TF_PesquisaGlobal5Report::activeFilterShown() const {
    return !activeField_.isEmpty();
}

// A cancelled window and a failed one both give nullopt; the failure also leaves a line in the
// log. The parameters are reset on either way out, so callers fill them again before the next
// Open.
std::optional<QStringList> TF_PesquisaGlobal5Report::Open() {
    try {
        return openOrThrow();
    } catch (const std::exception& error) {
        // The callers expect no list on any failure; the reason still goes to the log.
        qWarning().noquote() << "search window:" << error.what();
        ResetaParametros();
        return std::nullopt;
    }
}

std::optional<QStringList> TF_PesquisaGlobal5Report::openOrThrow() {
    CloseQueryOnExit closeQuery(Query, *DataSource1);
    // A reference to the member, not a copy: after ResetaParametros it would read the defaults.
    const TParametrosPesquisa& p = parametrosPesquisa;
    panelSelecao->setVisible(p.utilizaMultiplasSelecao);
    DataSource1->setCheckField(p.utilizaMultiplasSelecao ? QStringLiteral("SEL") : QString());
    DataSource1->showAllFields();
    // A given field name wins. Otherwise the SQL text is searched for ATIVO in any letter case, a
    // rough test that words such as INATIVO pass too; the field lookup after the query has run
    // decides.
    QString activeName = p.nomeCampoAtivo;
    if (activeName.isEmpty() && p.Sql.toUpper().contains(QStringLiteral("ATIVO")))
        activeName = QStringLiteral("ATIVO");

    buildText(QStringLiteral("SELECT T.*  FROM ("), p.Sql, QStringLiteral(") T "));
    // Emptied before the query runs, so the row colours don't look for the flag field of an
    // earlier Open in the new result.
    activeField_.clear();
    reopen();
    // The filter needs the flag among the query's fields; a query that only mentions the word
    // elsewhere lists without it.
    const int activeIndex = DataSource1->fieldIndex(activeName);
    // Takes the spelling the query uses, since prepareGrid removes the field by an exact,
    // case-sensitive match.
    activeField_ = activeIndex >= 0 ? DataSource1->fieldNames().at(activeIndex) : QString();
    panelAtivo->setVisible(activeFilterShown());
    Panel1->setVisible(true);
    setToolButtonVisible(searchButton, true);
    Tag = 1;
    // Needs activeField_ and the opened result, both settled above.
    prepareGrid();

    if (showModal() != QDialog::Accepted) {
        ResetaParametros();
        return std::nullopt;
    }
    // Must come before the reset, because chosenTexts reads ResultField and the selection mode
    // from the parameters.
    QStringList chosen = chosenTexts();
    ResetaParametros();
    return chosen;
}

// Sets up the columns and the search choices from the opened result. For SEL, CODIGO, NOME, UF,
// CIDADE, ATIVO with the filter on, five fields are left after dropping the flag, so columns 0 to
// 4 show and column 5, the flag, is hidden.
void TF_PesquisaGlobal5Report::prepareGrid() {
    const TParametrosPesquisa& p = parametrosPesquisa;
    QStringList fields = DataSource1->fieldNames();
    if (activeFilterShown()) fields.removeAll(activeField_);
    // Ten data columns at most, and no more than the fields left to search.
    constexpr int kGridColumns = 10;
    const int shown = std::min(static_cast<int>(fields.size()), kGridColumns);
    std::vector<TQueryModel::Column> columns;
    for (const QString& field : DataSource1->fieldNames()) {
        const bool check =
            p.utilizaMultiplasSelecao && field.compare(u"SEL", Qt::CaseInsensitive) == 0;
        // The check box column gets an empty title; the others are titled with their field name.
        columns.push_back({field, check ? QString() : field});
    }
    DataSource1->setColumns(columns);
    for (int column = 0; column < DataSource1->columnCount(); ++column)
        DBGrid1->setColumnHidden(column, column >= shown);
    DBGrid1->horizontalHeader()->setSectionResizeMode(
        fields.size() > 3 ? QHeaderView::ResizeToContents : QHeaderView::Stretch);
    // The check box column keeps its own small width.
    if (p.utilizaMultiplasSelecao)
        DBGrid1->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // SEL leaves the list only now, as the column count and the resize mode above include it.
    // DefaultField therefore counts neither SEL nor the flag: with SEL, CODIGO, NOME, ATIVO, the
    // default 2 selects NOME.
    fields.removeIf([](const QString& f) { return f.compare(u"SEL", Qt::CaseInsensitive) == 0; });
    ComboBox1->clear();
    ComboBox1->addItems(fields);
    ComboBox1->setCurrentIndex(p.DefaultField - 1);
    ComboBox2->setCurrentIndex(p.DefaultOperator - 1);
}

// Opens with active rows only and searches at once, using any text still in the edit. The boxes
// are set first because search() reads them.
void TF_PesquisaGlobal5Report::FormShow() {
    Word_Search->setFocus();
    Word_Search->selectAll();
    chkAtivos->setChecked(true);
    chkInativos->setChecked(false);
    search();
}

// With the filter on, one checked box adds a line such as AND flag = 1 for Ativos or = 0 for
// Inativos, and both boxes checked add nothing. With neither, the message appears and the rows
// stay as they were. The AND is valid because runSearch writes its WHERE line ahead of it.
void TF_PesquisaGlobal5Report::search() {
    if (activeFilterShown() && !chkAtivos->isChecked() && !chkInativos->isChecked()) {
        QMessageBox box(QMessageBox::Information, windowTitle(),
                        QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"),
                        QMessageBox::Ok, this);
        execModal(box, box.text(), QMessageBox::Ok);
        return;
    }
    QStringList extra;
    if (activeFilterShown() && chkAtivos->isChecked() != chkInativos->isChecked())
        extra << QStringLiteral("AND %1 = %2")
                     .arg(quotedIdentifier(activeField_), chkAtivos->isChecked() ? u"1" : u"0");
    runSearch(extra);
    // A single hit is the answer, as in the column search window. The search that runs as the
    // window is shown closes it once its modal loop runs.
    if (DataSource1->rowCount() == 1)
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The user may have closed the window before the queued call runs, hence the test;
                // without a screen it isn't visible and execModal supplies the answer.
                if (isVisible()) accept();
            },
            Qt::QueuedConnection);
}

// In multiple selection the clicked row is marked before accepting, so it is returned together
// with the rows already checked. Enter in the grid accepts without marking.
void TF_PesquisaGlobal5Report::gridDoubleClick(int row) {
    if (DataSource1->rowCount() == 0) return;
    if (parametrosPesquisa.utilizaMultiplasSelecao)
        DataSource1->setValue(row, DataSource1->fieldIndex(QStringLiteral("SEL")), Value(1));
    accept();
}

// Writes the marks into the model's rows, passing the old value to newValue. A query without a SEL
// field is left alone.
void TF_PesquisaGlobal5Report::setSelection(const std::function<int(int)>& newValue) {
    const int sel = DataSource1->fieldIndex(QStringLiteral("SEL"));
    if (sel < 0) return;
    for (int row = 0; row < DataSource1->rowCount(); ++row)
        DataSource1->setValue(row, sel, Value(newValue(DataSource1->value(row, sel).toInt())));
}

void TF_PesquisaGlobal5Report::SelecionarTodos() {
    setSelection([](int) { return 1; });
}

void TF_PesquisaGlobal5Report::DesmarcarTodos() {
    setSelection([](int) { return 0; });
}

void TF_PesquisaGlobal5Report::InverterSelecao() {
    // Any value other than 1 counts as unmarked and becomes 1.
    setSelection([](int old) { return old == 1 ? 0 : 1; });
}

QString TF_PesquisaGlobal5Report::resultText(int row, int field) const {
    return TQueryModel::displayText(DataSource1->value(row, field));
}

// Without multiple selection, ResultField 1 is field index 0, so 1 is subtracted. With it, SEL
// takes index 0 and ResultField is used as it stands: in SEL, CODIGO, NOME, 1 is CODIGO. A list of
// one row returns that row even unmarked, which is what the automatic accept in search() needs.
// Accepting several rows with none marked gives an empty list, not nullopt.
QStringList TF_PesquisaGlobal5Report::chosenTexts() const {
    const int resultField = parametrosPesquisa.ResultField;
    QStringList chosen;
    if (!parametrosPesquisa.utilizaMultiplasSelecao) {
        if (currentRow() >= 0) chosen << resultText(currentRow(), resultField - 1);
        return chosen;
    }
    // The fields after SEL count from 1.
    if (DataSource1->rowCount() == 1) return {resultText(0, resultField)};
    const int sel = DataSource1->fieldIndex(QStringLiteral("SEL"));
    for (int row = 0; row < DataSource1->rowCount(); ++row)
        if (DataSource1->value(row, sel).toInt() == 1) chosen << resultText(row, resultField);
    return chosen;
}

}  // namespace orvex

#pragma once
// The global search windows the library creates at load for the suite's modules: a modal list of
// a caller's query that the user narrows by a value typed for a chosen column, sorts by a click
// on a column title, and from which a row's value is returned.

#include "database/Query.h"
#include "database/Value.h"
#include "dialogs/SearchText.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QRadioButton;
class QTableView;
class QToolButton;
class QWidget;

namespace orvex {

class TQueryModel;

enum class pgStyle : unsigned char { pgSingle, pgWordSearch };

// What the windows share: the query, its grid, the value edit on the search panel and the tool bar
// (OK, Cancel, the search button, the unused table button).
class SearchWindowBase : public QDialog {
    Q_OBJECT
public:
    SearchWindowBase(QWidget* owner, const QString& searchName, const QString& searchCaption);

    int ResultField = 1;
    bool WordSearch = false;
    QWidget* TableForm = nullptr;  // not used by these windows

    orvex::Query Query;
    TQueryModel* DataSource1 = nullptr;
    QTableView* DBGrid1 = nullptr;
    QWidget* Panel1 = nullptr;
    QLineEdit* Word_Search = nullptr;
    QToolButton* B_OK = nullptr;
    QToolButton* B_Cancela = nullptr;
    QToolButton* B_Tabela = nullptr;
    QToolButton* searchButton = nullptr;  // "&Localizar" or "&Pesquisar"
    QAction* gridSearchAction = nullptr;  // the grid menu's search item (F3)

    // The row the grid points at, -1 when there is none.
    int currentRow() const;
    // A field of the current row; Null without a current row.
    Value currentValue(int field) const;

protected:
    // Runs the query text again and shows its rows on the first row.
    void reopen();
    // The search button, Enter in the value edit and the grid's F3.
    virtual void search() = 0;
    // A click on a column title.
    virtual void sortByField(const QString& field) = 0;
    // Enter in the grid, and a double click on a row.
    virtual void gridEnter() { accept(); }
    virtual void gridDoubleClick(int) { accept(); }
    // What the window does when it is shown; also run without a screen, where it is not shown.
    virtual void FormShow() {}
    void showEvent(QShowEvent* event) override;
    // Shows the window modally (headless: runs its show logic and answers OK).
    int showModal();
    virtual void afterOpen() {}
    // The layout of the search panel, for the derived windows' own fields.
    QHBoxLayout* panelLayout() const { return panelLayout_; }

private:
    void buildGridMenu();
    QHBoxLayout* panelLayout_ = nullptr;
};

// The three windows that search one column chosen from the query's own field list.
class ColumnSearchWindow : public SearchWindowBase {
    Q_OBJECT
public:
    ColumnSearchWindow(QWidget* owner, const QString& searchName, const QString& searchCaption,
                       const QStringList& operators);

    QComboBox* ComboBox1 = nullptr;  // search column
    QComboBox* ComboBox2 = nullptr;  // operator
    QRadioButton* RadioMaiuscula = nullptr;
    QRadioButton* RadioMinuscula = nullptr;
    QRadioButton* RadioIdentico = nullptr;
    // 1 while the search panel is on.
    int Tag = 0;

    struct Condicao {
        QString texto;  // the comparison after the column, with its parameter
        QString valor;  // the parameter's value
    };
    // The condition for the chosen column and operator; the value only ever travels as the
    // parameter ":valor_pesquisa".
    Condicao Predicado(const QString& operador, const QString& valor) const;

protected:
    // The query text around the caller's query.
    void buildText(const QString& head, const QString& callerSql, const QString& tail);
    // Shows the search panel for pgWordSearch, hides it for pgSingle; true when shown.
    bool setSearchPanel(pgStyle style);
    // The search button is enabled exactly while the value edit is not empty.
    void enableSearchWhileValueTyped();
    // Fills the column list with the query's fields and selects the given items (1-based).
    void fillSearchFields(int defaultField, int defaultOperator);
    // Narrows the query by the value for the chosen column; extra lines follow the condition.
    void runSearch(const QStringList& extraLines = {});
    void sortByField(const QString& field) override;

    TSearchText texto;

private:
    QString columnExpression(const QString& field) const;
    QString valueForCase(const QString& value) const;
};

class TF_PesquisaGlobal5 : public ColumnSearchWindow {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5(QWidget* owner = nullptr);

    // The chosen row's value of field ResultField (1-based), or Null when the user cancelled.
    Value Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
               pgStyle Style, const QString& OrderField = {});

protected:
    void FormShow() override;
    void search() override;
    void afterOpen() override;
};

class TF_PesquisaGlobal2 : public ColumnSearchWindow {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal2(QWidget* owner = nullptr);

    Value Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
               pgStyle Style);

protected:
    void FormShow() override;
    void search() override;
};

// The caller puts its query (with the parameter :WordSearch) in Query and sets ResultField and
// WordSearch before Open.
class TF_PesquisaGlobal : public SearchWindowBase {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal(QWidget* owner = nullptr);

    QComboBox* ComboModo = nullptr;  // "Conteúdo", "Iniciado por", "Finalizado por"
    // Every field of the row chosen by the last Open that ended with OK.
    std::vector<Value> Results;

    Value Open();
    // A field (1-based) of the row chosen by the last Open.
    Value GetResults(int index) const;

protected:
    void FormShow() override;
    void search() override;
    void sortByField(const QString& field) override;

private:
    void setWordSearchParameter();
};

struct TParametrosPesquisa {
    QString Sql;
    int ResultField = 1;
    int DefaultField = 2;
    int DefaultOperator = 3;
    QString nomeCampoAtivo;
    pgStyle Style = pgStyle::pgWordSearch;
    bool utilizaMultiplasSelecao = false;
};

class TF_PesquisaGlobal5Report : public ColumnSearchWindow {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5Report(QWidget* owner = nullptr);

    TParametrosPesquisa parametrosPesquisa;

    QWidget* panelSelecao = nullptr;
    QToolButton* btnSelecionarTodos = nullptr;
    QToolButton* btnDesmarcarTodos = nullptr;
    QToolButton* btnInverterSelecao = nullptr;
    QWidget* panelAtivo = nullptr;
    QCheckBox* chkAtivos = nullptr;
    QCheckBox* chkInativos = nullptr;

    // The chosen texts (a new list for the caller), or none when the user cancelled. Errors are
    // not passed on: the parameters are reset and there is no list.
    std::optional<QStringList> Open();

    void SelecionarTodos();
    void DesmarcarTodos();
    void InverterSelecao();
    void ResetaParametros() { parametrosPesquisa = TParametrosPesquisa(); }

protected:
    void FormShow() override;
    void search() override;
    void gridDoubleClick(int row) override;

private:
    std::optional<QStringList> openOrThrow();
    void prepareGrid();
    QStringList chosenTexts() const;
    QString resultText(int row, int field) const;
    bool activeFilterShown() const;
    void setSelection(const std::function<int(int)>& newValue);

    QString activeField_;
};

}  // namespace orvex

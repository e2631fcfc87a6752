#pragma once
// The suite's base windows (a white tool bar on top; the single-table window adds "&Sair" and
// moves on with Enter) and the list of accounting inconsistencies built on them.

#include "database/Query.h"

#include <QDialog>

#include <memory>

class QAction;
class QFrame;
class QLabel;
class QTableView;
class QToolBar;
class QToolButton;
class QVBoxLayout;

namespace orvex {

class TQueryModel;
class TTabularReport;

class TF_Global_Form5 : public QDialog {
    Q_OBJECT
public:
    explicit TF_Global_Form5(QWidget* owner = nullptr);

    QFrame* Panel_ToolBar = nullptr;
    QFrame* Panel_TopToolBar = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QFrame* Panel_Separator_1 = nullptr;
    QFrame* Bevel_Panel = nullptr;

protected:
    // A tool bar button of the suite's size (70 by 26).
    QToolButton* addToolButton(const QString& name, const QString& text, const QString& hint);
    // Where derived windows put their content, under the tool bar.
    QVBoxLayout* clientLayout() const { return client_; }

private:
    QVBoxLayout* client_ = nullptr;
};

class TF_Single_Form5 : public TF_Global_Form5 {
    Q_OBJECT
public:
    explicit TF_Single_Form5(QWidget* owner = nullptr);
    ~TF_Single_Form5() override;

    QToolButton* B_Sair = nullptr;
    QAction* Sair1 = nullptr;  // the window's pop-up menu: "&Sair" (Esc)

    void B_SairClick() { close(); }
    void Sair1Click() { B_SairClick(); }

protected:
    // The window sees the keys of its controls first: Enter moves on.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool FormKeyPress(QWidget* focused);
};

class TF_ProcessarContabilizacaoInconsistencia : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_ProcessarContabilizacaoInconsistencia(QWidget* owner = nullptr);
    ~TF_ProcessarContabilizacaoInconsistencia() override;

    QToolButton* B_Imprime = nullptr;
    Query Q_Inconsistencia;
    QTableView* cxGrid1 = nullptr;
    QLabel* footerTotal = nullptr;  // the grid's footer: the row count under "Empresa"
    QString sEmpresaContabil;
    QString sPeriodoContabil;

    // Runs the query again and shows its rows.
    void reabreInconsistencias();
    // The printable list of the rows shown.
    std::unique_ptr<TTabularReport> Relatorio() const;
    void B_ImprimeClick();

private:
    TQueryModel* model_ = nullptr;
};

}  // namespace orvex

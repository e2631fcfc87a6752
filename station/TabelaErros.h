#pragma once
// The list of the station's error codes that the operator prints ("Tabela de Erros do PLC /
// ERP"): each code with its description and, for the reading errors, two example data strings.

#include <QImage>
#include <QString>

#include <memory>
#include <vector>

namespace orvex {

class TTabularReport;

struct LinhaTabelaErros {
    QString CODIGO;
    QString DESCRICAO;
    QString LABEL1;
    QString LABEL2;
};

// Every code of the station's messages but 0023, in code order.
std::vector<LinhaTabelaErros> ListaErros();

// The printable report of the list, with the company's logo when there is one.
std::unique_ptr<TTabularReport> RelatorioTabelaErros(const std::vector<LinhaTabelaErros>& linhas,
                                                     const QImage& logotipo);

}  // namespace orvex

#pragma once
// The fields of an "Aplipack" conveyor message, read by position (1-based): 3-9 the pre-label's
// alphanumeric code, 11-16 the product code, 17-19 copied into the box data string as they are,
// 21-25 the weight in kg with "." as decimal mark.

#include <QString>

#include <optional>

namespace orvex {

struct TCamposAplipack {
    QString codigo;
    QString produto;
    QString copiados;
    std::optional<double> quilos;  // none when the weight field is not a number
};

TCamposAplipack LeCamposAplipack(const QString& mensagem);

}  // namespace orvex

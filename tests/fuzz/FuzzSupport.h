#pragma once
// What the fuzz targets share: the process set-up (Qt application object, the station's number
// separators), the splitting of an input into fields, the texts devices and peers send as the
// station decodes them, the report of a finding, and a demonstration plant's database.

#include "database/Connection.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace orvex::fuzz {

// Creates the application object and sets the station's formats; once per process, before the
// first input (this library's LLVMFuzzerInitialize calls it).
void iniciaProcesso();

// Stops the run as a finding: libFuzzer keeps the input that caused it.
[[noreturn]] void achado(const QString& oQue);

// Checks a property the code must keep whatever the input; a failure is a finding.
inline void exige(bool condicao, const char* propriedade) {
    if (!condicao) achado(QString::fromUtf8(propriedade));
}

// An input cut into fields at every byte 0; an input without any is one field.
std::vector<QByteArray> campos(const std::uint8_t* dados, std::size_t tamanho);

// An 8-bit text of a device or peer as the station decodes it.
QString textoDoPeer(const QByteArray& bytes);

// The demonstration plant in a fresh database file, made once and copied for each renewal (on
// a memory file system when there is one: the commits of the box processing cost no disk sync).
class BancoDemo {
public:
    BancoDemo();
    // A fresh copy of the plant, as loaded; the previous connection is closed.
    Connection& renova();
    Connection& conexao() { return *conexao_; }

private:
    QTemporaryDir pasta_;
    QString modelo_, arquivo_;
    std::unique_ptr<Connection> conexao_;
};

}  // namespace orvex::fuzz

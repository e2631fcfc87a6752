#pragma once
// Sending a classic label's spool file to the printer: straight to a port (a device or file
// path, a networked printer, or a printer by name) or as a job of the print spooler. Problems
// are told to the operator through the given function and reported to the caller.

#include <QString>

#include <functional>

namespace orvex {

// Shows a message to the operator (text, font size) and returns when it was closed.
using MensagemOperador = std::function<void(const QString& texto, int tamanhoFonte)>;

// Sends the file's lines, joined without separators and ended by CR LF, to the port: "GENERIC"
// (any case) raw to the printer whose name contains it; exactly "TSPRN" or "PRN" drawn as text
// through the default printer; "tcp://host[:port]" to a networked printer; anything else is a
// file or device path whose content is replaced, written in Windows-1252. True when it failed;
// `condicao` then receives why when a networked printer said it ("impressora sem papel").
bool ImprimeArquivoPorta(const QString& arquivo, const QString& porta,
                         const MensagemOperador& mostra, QString* condicao = nullptr);

// Hands the file's bytes unchanged to the spooler as a raw job of the named queue (the default
// queue when the name is empty). 0 when the job was scheduled, else the spooler's error code.
int ImprimeArquivoSpool(const QString& arquivo, const QString& impressora,
                        const MensagemOperador& mostra);

}  // namespace orvex

#pragma once
// Cuts a conveyor's TCP byte stream into its messages, one per box. A read of the socket is not a
// message: two boxes may arrive in one read and one box may arrive in several. The conveyors
// send no terminator of their own, so a message ends at the first of:
//   - a line break (CR or LF; empty lines are dropped), for peers that do end their messages;
//   - the end of its layout: a "Torfresma" box data string ends with the "g" of its weight (the
//     first "g" from position 26 on); an "Aplipack" message ends with the five characters of its
//     weight after its second ";";
//   - the peer falling silent (encerra, called after a short quiet time or when the connection
//     closes): what is pending then is one message, complete or not.
// A text that grows past kMaiorMensagem without ending is cut into messages of kMaiorMensagem
// bytes (each one is answered as a box that cannot be taken apart; nothing is dropped unseen).
// Windows-1252 texts are cut as bytes: one byte is one character. The buffering is the station's
// stream framer's (peripherals/StreamFramer); this class holds the conveyors' rule.

#include "peripherals/StreamFramer.h"

#include <QByteArray>

#include <functional>
#include <vector>

class QTcpSocket;

namespace orvex {

class TEnquadradorMensagens {
public:
    enum class Formato { Torfresma, Aplipack };
    static constexpr qsizetype kMaiorMensagem = 4096;
    // How long a peer may stay silent in the middle of a message before what it sent is taken.
    static constexpr int kSilencioMs = 200;

    explicit TEnquadradorMensagens(Formato formato);

    // Appends bytes just received; returns the messages they complete, in order.
    std::vector<QByteArray> recebe(const QByteArray& bytes);
    // The peer fell silent or closed: what is pending, if anything, is a message.
    std::vector<QByteArray> encerra();
    // Something waits for the end of its message.
    bool temPendente() const { return enquadrador_.bufferedSize() > 0; }

private:
    StreamFramer enquadrador_;
};

// Reads a conveyor's socket message by message (on the socket's thread): every message the
// framer completes, and what is pending after a quiet time or at the disconnection, goes to
// `entrega` in order.
void LeMensagensDoSocket(QTcpSocket* socket, TEnquadradorMensagens::Formato formato,
                         std::function<void(const QByteArray&)> entrega);

}  // namespace orvex

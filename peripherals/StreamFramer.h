#pragma once
// The byte buffer under every framed stream of the station: a serial port's packets
// (PacketSplitter) and a conveyor's TCP messages (channels/EnquadradorMensagens). A read of a port
// or socket is not a frame: one read may carry several frames and one frame may come in several
// reads. The framer keeps what has not ended yet, asks its rule where the frame at the front of
// those bytes lies, hands out each frame complete, and keeps the buffer within a limit.

#include <QByteArray>

#include <functional>

namespace orvex {

class StreamFramer {
public:
    // Where the frame at the front of the buffered bytes lies, as the rule sees it.
    struct Boundary {
        qsizetype skip = 0;  // bytes before the frame that belong to none: dropped unseen
        qsizetype length =
            -1;              // the frame's bytes after those, delimiters included; -1: no end yet
        qsizetype head = 0;  // delimiter bytes at the frame's start and at its end, not part
        qsizetype tail = 0;  // of what is handed out
    };
    // Finds the frame at the front of the buffered bytes (never called with none buffered). A
    // complete frame has at least one byte.
    using Rule = std::function<Boundary(const QByteArray& buffered)>;

    // What becomes of bytes past the limit.
    enum class Overflow {
        // A frame longer than the limit, and buffered bytes past it that have no end yet, are
        // dropped whole and reported: a frame that long is never valid.
        Drop,
        // Buffered bytes past the limit that have no end yet are handed out in frames of the
        // limit; a complete frame goes whole whatever its length. Nothing is dropped unseen.
        Split,
    };

    using FrameSink = std::function<void(const QByteArray& frame)>;
    using DropSink = std::function<void(qsizetype bytes)>;

    StreamFramer(Rule rule, Overflow overflow, qsizetype limit);

    void setLimit(qsizetype limit) { limit_ = limit; }
    qsizetype limit() const { return limit_; }

    // Appends bytes just received; every frame they complete goes to `frame` and every drop to
    // `dropped`, in the order of the stream.
    void feed(const QByteArray& bytes, const FrameSink& frame, const DropSink& dropped = {});
    // The stream fell silent or ended: what is buffered, if anything, is one frame as it is.
    void flush(const FrameSink& frame);
    // Forgets a partial frame.
    void clear() { buffer_.clear(); }
    qsizetype bufferedSize() const { return buffer_.size(); }

private:
    Rule rule_;
    Overflow overflow_;
    qsizetype limit_;
    QByteArray buffer_;
};

}  // namespace orvex

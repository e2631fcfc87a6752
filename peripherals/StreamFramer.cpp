/*
 * Gathers received bytes in one buffer and cuts frames off its front wherever the rule finds an
 * end, passing them to the caller's sinks.
 */
#include "peripherals/StreamFramer.h"

namespace orvex {

StreamFramer::StreamFramer(Rule rule, Overflow overflow, qsizetype limit)
    : rule_(std::move(rule)), overflow_(overflow), limit_(limit) {}

void StreamFramer::feed(const QByteArray& bytes, const FrameSink& frame, const DropSink& dropped) {
    const auto drop = [&](qsizetype length) {
        buffer_.remove(0, qMin(length, buffer_.size()));
        if (dropped) dropped(length);
    };
    buffer_ += bytes;
    // A sink may clear the framer or change what its rule looks for: each turn starts afresh
    // from the buffer as it then is.
    while (!buffer_.isEmpty()) {
        const Boundary b = rule_(buffer_);
        buffer_.remove(0, b.skip);
        if (b.length < 1) {
            if (buffer_.size() <= limit_) return;
            if (overflow_ == Overflow::Drop) {
                drop(buffer_.size());
                return;
            }
            // With a limit of 4 and 10 bytes without an end, two frames of 4 go out and 2 bytes
            // stay buffered.
            const QByteArray piece = buffer_.left(limit_);
            buffer_.remove(0, limit_);
            frame(piece);
            continue;
        }
        if (overflow_ == Overflow::Drop && b.length > limit_) {
            drop(b.length);
            continue;
        }
        const QByteArray content = buffer_.mid(b.head, b.length - b.head - b.tail);
        // The frame leaves the buffer before the sink runs, so a sink that clears the framer
        // cannot make this remove bytes of a later frame.
        buffer_.remove(0, b.length);
        frame(content);
    }
}

void StreamFramer::flush(const FrameSink& frame) {
    if (buffer_.isEmpty()) return;
    const QByteArray rest = buffer_;
    buffer_.clear();
    frame(rest);
}

}  // namespace orvex

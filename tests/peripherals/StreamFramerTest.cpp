// The byte buffer under the serial packets and the conveyor messages, with two small rules: one
// where a ";" ends a frame, one where a frame runs from "<" to ">" and bytes outside are noise.

#include "peripherals/StreamFramer.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

using namespace orvex;

namespace {

// The length counts the semicolon and the tail of 1 takes it off again: in "ab;cd" it is found at
// 2, giving length 3 and the frame "ab". Without a semicolon the length keeps its default, meaning
// no frame yet.
StreamFramer::Boundary endsAtSemicolon(const QByteArray& buffered) {
    StreamFramer::Boundary b;
    const qsizetype at = buffered.indexOf(';');
    if (at >= 0) {
        b.length = at + 1;
        b.tail = 1;
    }
    return b;
}

StreamFramer::Boundary betweenBrackets(const QByteArray& buffered) {
    StreamFramer::Boundary b;
    const qsizetype open = buffered.indexOf('<');
    if (open < 0) {
        // With no opening bracket the whole buffer is noise and can go at once.
        b.skip = buffered.size();
        return b;
    }
    b.skip = open;
    b.head = b.tail = 1;
    // The search starts at the opening bracket, so a ">" in the noise before it cannot end a
    // frame. The length counts from the bracket, not from the buffer start: in "yy<d>" the skip is
    // 2 and the length 3, and head and tail reduce that to "d".
    const qsizetype close = buffered.indexOf('>', open);
    if (close >= 0) b.length = close + 1 - open;
    return b;
}

// One row of the table: a rule with its limit, the reads to feed and what must come out. Leftover
// bytes are raw, so an unfinished frame keeps its opening bracket, as in "<ab".
struct Case {
    const char* name;
    StreamFramer::Rule rule;
    StreamFramer::Overflow overflow;
    qsizetype limit;
    std::vector<QByteArray> chunks;
    QStringList events;   // "frame:<bytes>" and "dropped:<count>", in order
    QByteArray leftOver;  // what flush hands out at the end ("" when nothing is buffered)
};

class Framing : public testing::TestWithParam<Case> {};

TEST_P(Framing, HandsOutFramesAndDropsInStreamOrder) {
    const Case& c = GetParam();
    StreamFramer framer(c.rule, c.overflow, c.limit);
    // Both callbacks write to this one list, so the order of frames and drops among each other is
    // checked too.
    QStringList events;
    for (const QByteArray& chunk : c.chunks) {
        framer.feed(
            chunk,
            [&](const QByteArray& f) {
                events << QStringLiteral("frame:") + QString::fromLatin1(f);
            },
            [&](qsizetype n) { events << QStringLiteral("dropped:%1").arg(n); });
        EXPECT_LE(framer.bufferedSize(), c.limit) << "the buffer stays within the limit";
    }
    EXPECT_EQ(events, c.events);
    // The size is checked before the flush, which empties the buffer.
    EXPECT_EQ(framer.bufferedSize(), c.leftOver.size());
    QByteArray flushed;
    framer.flush([&](const QByteArray& f) { flushed += f; });
    EXPECT_EQ(flushed, c.leftOver);
    EXPECT_EQ(framer.bufferedSize(), 0);
}

using O = StreamFramer::Overflow;

// With limit 3, "abcdef;" is dropped as 7 bytes because the semicolon counts, and "ab" plus "cd"
// are dropped as 4 once they exceed the limit without an end. Splitting cuts "abcdefg" into "abc"
// and "def" and keeps "g", but a long frame whose end is already buffered comes out whole. Skipped
// noise produces no dropped event.
INSTANTIATE_TEST_SUITE_P(
    StreamFramer, Framing,
    testing::Values(
        Case{"FrameAcrossReads", endsAtSemicolon, O::Drop, 16, {"ab", "c;d"}, {"frame:abc"}, "d"},
        Case{"SeveralFramesInOneRead",
             endsAtSemicolon,
             O::Drop,
             16,
             {"a;b;;"},
             {"frame:a", "frame:b", "frame:"},
             ""},
        Case{"DropTooLongFrame",
             endsAtSemicolon,
             O::Drop,
             3,
             {"abcdef;gh;"},
             {"dropped:7", "frame:gh"},
             ""},
        Case{"DropTooLongWithoutEnd",
             endsAtSemicolon,
             O::Drop,
             3,
             {"ab", "cd", "e;"},
             {"dropped:4", "frame:e"},
             ""},
        Case{"SplitWithoutEnd",
             endsAtSemicolon,
             O::Split,
             3,
             {"abcdefg"},
             {"frame:abc", "frame:def"},
             "g"},
        Case{"SplitKeepsCompleteLongFrameWhole",
             endsAtSemicolon,
             O::Split,
             3,
             {"abcdef;"},
             {"frame:abcdef"},
             ""},
        Case{"NoiseOutsideFramesIsSkipped",
             betweenBrackets,
             O::Drop,
             16,
             {"xx<ab", "c>yy<d>", "zz"},
             {"frame:abc", "frame:d"},
             ""},
        Case{"PartialFrameWaits", betweenBrackets, O::Drop, 16, {"x<ab"}, {}, "<ab"}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The sink clears the buffer while feed is still working through it, so feed must look at the
// buffer afresh after each call. "b" and "c" are gone by then, and "a" is the single frame.
TEST(StreamFramer, SinkMayClearTheFramerMidStream) {
    StreamFramer framer(endsAtSemicolon, StreamFramer::Overflow::Drop, 16);
    QStringList frames;
    framer.feed("a;b;c", [&](const QByteArray& f) {
        frames << QString::fromLatin1(f);
        framer.clear();
    });
    EXPECT_EQ(frames, QStringList({"a"}));
    EXPECT_EQ(framer.bufferedSize(), 0);
}

}  // namespace

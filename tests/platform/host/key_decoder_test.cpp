// Terminal bytes to PC keys: the sequences of xterm, the Linux console,
// tmux and screen, UTF-8 input, the ESC delay and unknown sequences.
#include <gtest/gtest.h>

#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/host/clock.h"
#include "platform/host/console_host.h"
#include "platform/host/key_decoder.h"
#include "platform/host/sysop_terminal.h"
#include "support/world_reset.h"

namespace {

class KeyDecoderTest : public ::testing::Test {
protected:
    void SetUp() override { WorldReset(); }
    void TearDown() override { WorldReset(); }

    // Every key in the queue, in order.
    static std::vector<int> TakeKeys() {
        std::vector<int> keys;
        while (ConsoleKeyWaiting()) keys.push_back(ConsoleReadKey());
        return keys;
    }
    // Bytes fed at a time far ahead, so that no real time lets an ESC
    // expire; the keys go to the queue as terminal input's do.
    static void FeedAt(const std::string& bytes, std::int64_t nowMs) {
        std::vector<std::uint8_t> keys(bytes.size() * kKeysPerByteMax);
        ConsoleKeyPushDecoded(keys.data(), KeyDecoderFeed(bytes.data(), static_cast<int>(bytes.size()), nowMs, keys.data()));
    }
    static void ExpireAt(std::int64_t nowMs) {
        std::uint8_t keys[kKeysPerByteMax];
        ConsoleKeyPushDecoded(keys, KeyDecoderExpire(nowMs, keys));
    }
    static std::int64_t Later() { return ClockSteadyMs() + 1000000; }
};

using Keys = std::vector<int>;

struct Case {
    const char* name;
    std::string bytes;
    Keys keys;
};

const Case kCases[] = {
    // xterm
    {"xterm F1", "\x1bOP", {0, 0x3B}},
    {"xterm F4", "\x1bOS", {0, 0x3E}},
    {"xterm F5", "\x1b[15~", {0, 0x3F}},
    {"xterm F6", "\x1b[17~", {0, 0x40}},
    {"xterm F10", "\x1b[21~", {0, 0x44}},
    {"xterm Up", "\x1b[A", {0, 0x48}},
    {"xterm Up, application mode", "\x1bOA", {0, 0x48}},
    {"xterm Down", "\x1b[B", {0, 0x50}},
    {"xterm Left", "\x1b[D", {0, 0x4B}},
    {"xterm Right", "\x1bOC", {0, 0x4D}},
    {"xterm Home", "\x1b[H", {0, 0x47}},
    {"xterm End", "\x1bOF", {0, 0x4F}},
    {"xterm PgUp", "\x1b[5~", {0, 0x49}},
    {"xterm PgDn", "\x1b[6~", {0, 0x51}},
    {"xterm Ins", "\x1b[2~", {0, 0x52}},
    {"xterm Del", "\x1b[3~", {0, 0x53}},
    // the Linux console
    {"linux F1", "\x1b[[A", {0, 0x3B}},
    {"linux F5", "\x1b[[E", {0, 0x3F}},
    {"linux F7", "\x1b[18~", {0, 0x41}},
    {"linux Home", "\x1b[1~", {0, 0x47}},
    {"linux End", "\x1b[4~", {0, 0x4F}},
    // tmux and screen, and the vt220 and rxvt forms
    {"tmux F2", "\x1bOQ", {0, 0x3C}},
    {"tmux F8", "\x1b[19~", {0, 0x42}},
    {"vt220 F1", "\x1b[11~", {0, 0x3B}},
    {"vt220 F4", "\x1b[14~", {0, 0x3E}},
    {"rxvt Home", "\x1b[7~", {0, 0x47}},
    {"rxvt End", "\x1b[8~", {0, 0x4F}},
    {"keypad 0, application mode", "\x1bOp", {'0'}},
    {"keypad Enter, application mode", "\x1bOM", {13}},
    // characters and control keys
    {"letter", "a", {'a'}},
    {"CR is Enter", "\r", {13}},
    {"LF is Enter", "\n", {13}},
    {"CR LF is one Enter", "\r\n", {13}},
    {"two LF are two", "\n\n", {13, 13}},
    {"DEL is Backspace", "\x7f", {8}},
    {"^H is Backspace", "\x08", {8}},
    {"^A stays", "\x01", {1}},
    {"NUL is dropped", std::string("\0a", 2), {'a'}},
    {"keys around a sequence", "a\x1bOPb", {'a', 0, 0x3B, 'b'}},
    // UTF-8 to the PC character set
    {"e acute", "\xc3\xa9", {130}},
    {"vertical line", "\xe2\x94\x82", {179}},
    {"full block", "\xe2\x96\x88", {219}},
    {"no-break space", "\xc2\xa0", {255}},
    {"euro has no PC glyph", "\xe2\x82\xac", {}},
    {"emoji has none", "\xf0\x9f\x98\x80", {}},
    {"a note is no Enter", "\xe2\x99\xaa", {}},
    {"invalid byte", "\xff" "a", {'a'}},
    {"overlong slash", "\xc0\xaf", {}},
    {"cut short by ASCII", "\xe2\x94" "x", {'x'}},
    {"stray continuation", "\x82" "a", {'a'}},
    {"surrogate", "\xed\xa0\x80", {}},
    // unknown sequences are swallowed whole
    {"ctrl Up", "\x1b[1;5A" "q", {'q'}},
    {"bracketed paste start", "\x1b[200~x", {'x'}},
    {"linux unknown", "\x1b[[Zq", {'q'}},
    {"SS3 unknown", "\x1bOzq", {'q'}},
    {"Alt-x", "\x1bxq", {'q'}},
    {"Alt-e acute", "\x1b\xc3\xa9q", {'q'}},
    {"overlong CSI", "\x1b[" + std::string(40, '1') + "~b", {'b'}},
    // an ESC before something no sequence holds is the Esc key
    {"ESC ESC sequence", "\x1b\x1b[A", {27, 0, 0x48}},
    {"ESC Enter", "\x1b\r", {27, 13}},
    {"cut-off sequence then Enter", "\x1b[1\r", {13}},
};

TEST_F(KeyDecoderTest, SequencesToPcKeys) {
    for (const Case& c : kCases) {
        ConsoleModelReset();
        FeedAt(c.bytes, Later());
        EXPECT_EQ(TakeKeys(), c.keys) << c.name;
    }
}

TEST_F(KeyDecoderTest, SequencesSplitAcrossReads) {
    std::int64_t t = Later();
    for (const Case& c : kCases) {
        if (c.bytes.size() < 2) continue;
        ConsoleModelReset();
        for (char b : c.bytes) FeedAt(std::string(1, b), t);
        EXPECT_EQ(TakeKeys(), c.keys) << c.name << ", a byte at a time";
    }
}

TEST_F(KeyDecoderTest, LoneEscIsTheEscKeyOnceTheDelayHasPassed) {
    std::int64_t t = Later();
    EXPECT_EQ(KeyDecoderDelayMs(t), -1);
    FeedAt("\x1b", t);
    EXPECT_EQ(KeyDecoderDelayMs(t), kEscapeDelayMs);
    EXPECT_EQ(KeyDecoderDelayMs(t + 10), kEscapeDelayMs - 10);
    ExpireAt(t + kEscapeDelayMs - 1);
    EXPECT_FALSE(ConsoleKeyWaiting());
    ExpireAt(t + kEscapeDelayMs);
    EXPECT_EQ(TakeKeys(), Keys{27});
    EXPECT_EQ(KeyDecoderDelayMs(t + kEscapeDelayMs), -1);

    // What comes after the delay is no sequence.
    FeedAt("\x1b", t);
    ExpireAt(t + 100);
    FeedAt("[A", t + 100);
    EXPECT_EQ(TakeKeys(), (Keys{27, '[', 'A'}));

    // The delay runs from the last byte; a started sequence that stops is dropped.
    FeedAt("\x1b", t);
    FeedAt("[", t + 20);
    ExpireAt(t + 30);
    EXPECT_FALSE(ConsoleKeyWaiting());
    ExpireAt(t + 45);
    FeedAt("x", t + 50);
    EXPECT_EQ(TakeKeys(), Keys{'x'});
}

TEST_F(KeyDecoderTest, InjectedEscExpiresOnTheNextPoll) {
    ConsoleInjectInput("\x1b", 1);
    EXPECT_GE(TerminalEscapeDelayMs(), 0);
    EXPECT_LE(TerminalEscapeDelayMs(), kEscapeDelayMs);
    // ConsoleReadKey waits out the delay itself.
    EXPECT_EQ(ConsoleReadKey(), 27);
    EXPECT_EQ(TerminalEscapeDelayMs(), -1);
}

TEST_F(KeyDecoderTest, LfLongAfterCrIsItsOwnEnter) {
    std::int64_t t = Later();
    FeedAt("\r", t);
    FeedAt("\n", t + 500);
    EXPECT_EQ(TakeKeys(), (Keys{13, 13}));
}

TEST_F(KeyDecoderTest, ScanCodeStaysWaitingAfterItsZero) {
    ConsoleInjectInput("\x1b[[C", 4);
    EXPECT_EQ(ConsoleReadKey(), 0);
    EXPECT_TRUE(ConsoleKeyWaiting());
    EXPECT_EQ(ConsoleReadKey(), 0x3D);
    EXPECT_FALSE(ConsoleKeyWaiting());
}

TEST_F(KeyDecoderTest, TerminfoSequencesAreLearnedAndTakePrecedence) {
    KeyDecoderLearn("\x1b[99~", 0x44);
    KeyDecoderLearn("\x1b[11~", 0x40);
    KeyDecoderLearn("\x7f", 0x53);  // no ESC: DEL stays Backspace
    KeyDecoderLearn("\x1b", 0x3B);  // too short
    KeyDecoderLearn(("\x1b[" + std::string(kKeySequenceMax, '1')).c_str(), 0x3B);  // too long
    FeedAt("\x1b[99~\x1b[11~\x7f\x1b[12~", Later());
    EXPECT_EQ(TakeKeys(), (Keys{0, 0x44, 0, 0x40, 8, 0, 0x3C}));
    KeyDecoderForgetLearned();
    FeedAt("\x1b[99~\x1b[11~", Later());
    EXPECT_EQ(TakeKeys(), (Keys{0, 0x3B}));
}

TEST_F(KeyDecoderTest, LocaleBytesWhenTheInputIsNotUtf8) {
    // In the C locale a byte from 128 up is no character at all.
    KeyDecoderSetUtf8(false);
    FeedAt("a\xe9" "b", Later());
    KeyDecoderSetUtf8(true);
    EXPECT_EQ(TakeKeys(), (Keys{'a', 'b'}));
}

TEST_F(KeyDecoderTest, Utf8WhateverTheLocaleAndNoKeyLostAfterAByteNotRead) {
    struct Utf8Case {
        const char* name;
        std::string bytes;
        Keys keys;
    };
    const Utf8Case cases[] = {
        {"UTF-8 letter", "\xc3\xa9", {130}},
        {"unfinished letter", "\xc3" "x", {'x'}},
        {"stray continuation byte", "\x80\xc3\xa9", {130}},
        {"byte no UTF-8 begins", "\xff\xc3\xa9", {130}},
        {"Alt and a byte not read", "\x1b\xff\xc3\xa9", {130}},
        {"Alt and a stray continuation", "\x1b\x80" "a", {'a'}},
        {"Alt and an unfinished letter", "\x1b\xc3\xc3\xa9", {130}},
        {"Alt and a letter", "\x1b\xc3\xa9" "b", {'b'}},
    };
    for (bool utf8Locale : {true, false}) {
        for (const Utf8Case& c : cases) {
            KeyDecoderReset();
            KeyDecoderSetUtf8(utf8Locale);
            std::int64_t t = Later();
            FeedAt(c.bytes, t);
            ExpireAt(t + kEscapeDelayMs);
            EXPECT_EQ(TakeKeys(), c.keys) << c.name << (utf8Locale ? " (UTF-8 locale)" : " (C locale)");
        }
    }
    // The C locale reads no byte alone, so the start of a letter left alone
    // waits for nothing: the next key ends it.
    KeyDecoderSetUtf8(false);
    std::int64_t t = Later();
    FeedAt("\xc3", t);
    EXPECT_EQ(KeyDecoderDelayMs(t), -1);
    FeedAt("x", t + 1000);
    KeyDecoderSetUtf8(true);
    EXPECT_EQ(TakeKeys(), Keys{'x'});
}

TEST_F(KeyDecoderTest, HeadlessKeysFromAPipeUntilItsEnd) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    TerminalReadInputFrom(fds[0]);
    EXPECT_EQ(TerminalInputFd(), fds[0]);
    ASSERT_EQ(write(fds[1], "hi\x1b[A\r\n", 7), 7);
    EXPECT_EQ(TakeKeys(), (Keys{'h', 'i', 0, 0x48, 13}));
    close(fds[1]);
    TakeKeys();  // reads the end
    EXPECT_EQ(TerminalInputFd(), -1);
    close(fds[0]);
}

TEST_F(KeyDecoderTest, HeadlessKeysFromARegularFile) {
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::fputs("John\r", f);
    std::fflush(f);
    std::rewind(f);
    TerminalReadInputFrom(fileno(f));
    EXPECT_EQ(TerminalInputFd(), fileno(f));
    String line = ConsoleReadLine();
    EXPECT_EQ(std::string(line.chars, line.length), "John");
    EXPECT_FALSE(ConsoleKeyWaiting());
    EXPECT_EQ(TerminalInputFd(), -1);  // at the end, reading stops
    std::fclose(f);
}

TEST_F(KeyDecoderTest, NoHeadlessKeysFromASocketOrATerminal) {
    // A socket may be the caller's own line; a terminal is read only when it is drawn on.
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    TerminalReadInputFrom(sv[0]);
    EXPECT_EQ(TerminalInputFd(), -1);
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    TerminalReadInputFrom(slave);
    EXPECT_EQ(TerminalInputFd(), -1);
    for (int fd : {sv[0], sv[1], master, slave}) close(fd);
}

}  // namespace

// The caller's bytes through the telnet filter: subnegotiations of any
// length stay out of the typed data, and one that never ends is given up.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/host/byte_queue.h"
#include "platform/host/telnet_filter.h"

namespace {

const std::string kIacSb("\xFF\xFA", 2);
const std::string kIacSe("\xFF\xF0", 2);

// One piece of the caller's bytes and when it came.
struct Piece {
    std::string bytes;
    std::int64_t atMs;
};

struct Decoded {
    std::string data;
    std::string terminal;
    int width, height;
};

Decoded Decode(std::initializer_list<Piece> pieces) {
    static ByteQueue reply;
    static TelnetFilter f;
    QueueClear(reply);
    EXPECT_TRUE(TelnetFilterStart(f, reply));
    Decoded d;
    for (const Piece& p : pieces) {
        // Handed over in small reads, as a socket may give them.
        for (std::size_t at = 0; at < p.bytes.size(); at += 1000) {
            std::string part = p.bytes.substr(at, 1000);
            std::uint8_t data[1000];
            QueueClear(reply);
            int n = TelnetFilterInput(f, reinterpret_cast<const std::uint8_t*>(part.data()), static_cast<int>(part.size()),
                                      p.atMs, data, static_cast<int>(part.size()), reply);
            d.data.append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(n));
        }
    }
    d.terminal = f.terminal;
    d.width = f.width;
    d.height = f.height;
    TelnetFilterStop(f);
    return d;
}

std::string Alphabet(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('A' + i % 26);
    return s;
}

std::string TerminalIs(const std::string& name) { return kIacSb + "\x18" + std::string(1, '\0') + name + kIacSe; }

TEST(TelnetFilter, SubnegotiationsOfAnyLengthNeverReachTheTypedKeys) {
    struct Case {
        const char* what;
        std::string sub;
        std::string terminal;  // what the door keeps of the type
    };
    const Case cases[] = {
        {"terminal type of 16,384", TerminalIs(Alphabet(16384)), Alphabet(40)},
        {"terminal type of 17,000", TerminalIs(Alphabet(17000)), Alphabet(40)},
        {"window size of 20,000", kIacSb + "\x1F" + Alphabet(20000) + kIacSe, ""},
        {"unknown option of 16,390", kIacSb + "\x2A" + Alphabet(16390) + kIacSe, ""},
        {"0xFF doubled inside", kIacSb + "\x2A" + std::string(20000, '\xFF') + kIacSe, ""},
        {"a short terminal type", TerminalIs("xterm"), "xterm"},
    };
    for (const Case& c : cases) {
        Decoded d = Decode({{"ab" + c.sub + "cd\r", 0}});
        EXPECT_EQ(d.data, "abcd\r") << c.what;
        EXPECT_EQ(d.terminal, c.terminal) << c.what;
    }
}

TEST(TelnetFilter, TheWindowSizeIsTakenFromItsFourBytes) {
    Decoded d = Decode({{kIacSb + std::string("\x1F\x00\x50\x00\x18", 5) + kIacSe + "x", 0}});
    EXPECT_EQ(d.data, "x");
    EXPECT_EQ(d.width, 80);
    EXPECT_EQ(d.height, 24);
    // 255 columns come with their 0xFF doubled.
    d = Decode({{kIacSb + std::string("\x1F\x00\xFF\xFF\x00\x30", 6) + kIacSe, 0}});
    EXPECT_EQ(d.width, 255);
    EXPECT_EQ(d.height, 48);
}

TEST(TelnetFilter, ASubnegotiationThatNeverEndsIsGivenUpAndTheKeysReadOn) {
    struct Case {
        const char* what;
        std::string stray;
    };
    const Case cases[] = {
        {"unknown option", kIacSb + "\x2A" "abc"},
        {"terminal type", kIacSb + "\x18" + std::string(1, '\0') + "vt"},
        {"no option yet", kIacSb},
        {"a doubled 0xFF last", kIacSb + "\x1F\xFF\xFF"},
    };
    for (const Case& c : cases) {
        // Within the bound the keys are still taken as part of it; after
        // it they are typed again, and the stray bytes never are.
        Decoded d = Decode({{"a" + c.stray, 0},
                            {"lost", kTelnetSubLongestMs},
                            {"hello\r", kTelnetSubLongestMs + 1},
                            {"!", kTelnetSubLongestMs + 2}});
        EXPECT_EQ(d.data, "ahello\r!") << c.what;
    }
}

TEST(TelnetFilter, ACommandInsideASubnegotiationEndsItAndIsTakenAsOne) {
    // IAC WILL ECHO ends the unknown one; "x" after it is typed.
    Decoded d = Decode({{kIacSb + "\x2A" "abc\xFF\xFB\x01x", 0}});
    EXPECT_EQ(d.data, "x");
}

}  // namespace

// Reading a line on the local keyboard: editing, the 126-character cut and
// the echo on the console model.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "platform/console.h"
#include "platform/host/console_host.h"
#include "platform/host/sysop_terminal.h"
#include "support/screen_cells.h"
#include "support/world_reset.h"

namespace {

class ConsoleReadLineTest : public ::testing::Test {
protected:
    void SetUp() override { WorldReset(); }
    void TearDown() override { WorldReset(); }

    static std::string Read(const std::string& keys) {
        for (char c : keys) ConsoleKeyPush(static_cast<std::uint8_t>(c));
        String line = ConsoleReadLine();
        return std::string(line.chars, line.length);
    }
};

TEST_F(ConsoleReadLineTest, EditingKeys) {
    struct Case {
        const char* name;
        std::string keys;
        std::string line;
        std::string echo;  // the row as left on the screen
    };
    for (const Case& c : {
             Case{"typing", "John\r", "John", "John  "},
             Case{"backspace", "Jonn\b\bhn\r", "John", "John  "},
             Case{"backspace on an empty line", "\b\bA\r", "A", "A     "},
             Case{"escape removes all", "wrong\x1bJo\r", "Jo", "Jo    "},
             Case{"control characters ignored", "J\x01o\th\x7fn\x1a\r", "John", "John  "},
             Case{"PC characters taken", "Jos\x82\r", "Jos\x82", "Jos\x82  "},
             Case{"empty line", "\r", "", "      "},
         }) {
        ConsoleModelReset();
        ConsoleWrite(">");
        EXPECT_EQ(Read(c.keys), c.line) << c.name;
        EXPECT_EQ(Cells(1, 1, 7), ">" + c.echo) << c.name;
        // Enter is echoed as CR LF.
        EXPECT_EQ(ConsoleColumn(), 1) << c.name;
        EXPECT_EQ(ConsoleRow(), 2) << c.name;
    }
}

TEST_F(ConsoleReadLineTest, KeysWithoutACharacterAreSkipped) {
    ConsoleKeyPush('a');
    ConsoleKeyPushExtended(0x48);
    ConsoleKeyPushExtended(0x3B);
    EXPECT_EQ(Read("b\r"), "ab");
    EXPECT_EQ(Cells(1, 1, 3), "ab ");
}

TEST_F(ConsoleReadLineTest, TakesAtMost126Characters) {
    std::string line = Read(std::string(130, 'x') + "\b" + "\r");
    EXPECT_EQ(line, std::string(kReadLineMax - 1, 'x'));
    // 125 echoed: a full row and 45 on the next.
    EXPECT_EQ(Cells(1, 1, 80), std::string(80, 'x'));
    EXPECT_EQ(Cells(1, 2, 46), std::string(45, 'x') + " ");
    EXPECT_EQ(ConsoleRow(), 3);
    EXPECT_EQ(Read(std::string(130, 'y') + "\r"), std::string(kReadLineMax, 'y'));
}

TEST_F(ConsoleReadLineTest, TerminalBytesThroughTheDecoder) {
    // DEL from the terminal is Backspace, an arrow key adds nothing, "é" is 130.
    const std::string bytes = "Jx\x7fo\x1b[Dse\xcc\x81\x7f\xc3\xa9\r";
    ConsoleInjectInput(bytes.data(), static_cast<int>(bytes.size()));
    String line = ConsoleReadLine();
    EXPECT_EQ(std::string(line.chars, line.length), "Jos\x82");
}

TEST_F(ConsoleReadLineTest, KeysAtTheirEndGiveTheLineAsTyped) {
    // A source that ends before Enter: the wait ends with what came.
    for (std::string typed : {"", "Jo"}) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        ASSERT_EQ(write(fds[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
        close(fds[1]);
        TerminalReadInputFrom(fds[0]);
        String line = ConsoleReadLine();
        EXPECT_EQ(std::string(line.chars, line.length), typed);
        EXPECT_TRUE(ConsoleKeysEnded());
        TerminalReadInputFrom(-1);
        EXPECT_FALSE(ConsoleKeysEnded());
        close(fds[0]);
    }
}

}  // namespace

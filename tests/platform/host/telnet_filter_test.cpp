// What the caller's telnet says of its terminal: a type, a refusal, or data
// that only looks like a refusal.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/host/telnet_filter.h"

namespace {

TEST(TelnetFilter, TheCallersAnswerToTheTerminalQuestion) {
    using namespace std::string_literals;
    const struct {
        const char* name;
        std::vector<std::string> pieces;  // as they arrive
        bool answered;
        const char* terminal;
        std::string data;
    } cases[] = {
        {"refused", {"\xFF\xFC\x18"s}, true, "", ""},
        {"refused in pieces", {"\xFF"s, "\xFC"s, "\x18"s}, true, "", ""},
        {"refused after typing", {"ab\xFF\xFC\x18"s}, true, "", "ab"},
        {"named", {"\xFF\xFB\x18\xFF\xFA\x18\x00" "ANSI\xFF\xF0"s}, true, "ANSI", ""},
        {"a 0xFF typed before bytes like a refusal", {"\xFF\xFF\xFC\x18"s}, false, "", "\xFF\xFC\x18"s},
        {"another option refused", {"\xFF\xFC\x1F"s}, false, "", ""},
        {"nothing yet", {"hello"s}, false, "", "hello"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto reply = std::make_unique<ByteQueue>();
        TelnetFilter f;
        ASSERT_TRUE(TelnetFilterStart(f, *reply));
        std::string data;
        for (const std::string& piece : c.pieces) {
            std::uint8_t out[64];
            int n = TelnetFilterInput(f, reinterpret_cast<const std::uint8_t*>(piece.data()), static_cast<int>(piece.size()),
                                      out, static_cast<int>(sizeof out), *reply);
            data.append(reinterpret_cast<const char*>(out), static_cast<std::size_t>(n));
        }
        EXPECT_EQ(f.terminalAnswered, c.answered);
        EXPECT_STREQ(f.terminal, c.terminal);
        EXPECT_EQ(data, c.data);
        TelnetFilterStop(f);
    }
}

}  // namespace

// FOSSIL.COM's line as a DOS program sets and reads it through interrupt
// 14h, on DOSBox's 8250 with its modem as COM1 and a caller on the
// loopback: the parity function 00h chooses and a 7E1 caller's text, and a
// program that stops reading while the caller sends more than the driver's
// buffer holds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/caller_line.h"
#include "support/dosbox_harness.h"
#include "support/endpoint_pump.h"

namespace {

constexpr int kCallTimeoutMs = 30000;

// The byte with bit 7 making the count of ones even, as a 7E1 line sends it.
char EvenParity(char c) {
    int ones = __builtin_popcount(static_cast<unsigned char>(c) & 0x7F);
    return static_cast<char>((c & 0x7F) | (ones % 2 != 0 ? 0x80 : 0));
}

TEST(DosFossilLine, ParityIsSetAndAFloodIsHeldBackByRtsAndLosesNothing) {
    std::string drive = MakeDosDrive();
    int port = FreeTcpPort();
    bool ran = false;
    std::thread dosbox([&] {
        ran = RunDosBox(drive, {"FOSSIL", "ANSWER 30 WAITING", "IF ERRORLEVEL 1 GOTO done", "FOSLINE RESULT.TXT", "LINGER",
                                ":done"},
                        {"[serial]", "serial1=modem listenport:" + std::to_string(port)}, 60000);
    });
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCallTimeoutMs);
    while (!std::filesystem::exists(drive + "/WAITING") && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    int fd = CallerConnect(port, kCallTimeoutMs);
    ASSERT_GE(fd, 0);
    std::string seen;
    EXPECT_TRUE(CallerReadUntil(fd, seen, "7E1?\r\n", kCallTimeoutMs)) << seen;
    std::string typed;
    for (char c : std::string("Hello, 7E1 world\r")) typed += EvenParity(c);
    CallerSend(fd, typed);
    EXPECT_TRUE(CallerReadUntil(fd, seen, "FLOOD\r\n", kCallTimeoutMs)) << seen;
    constexpr int kFlood = 3000;  // the driver's receive buffer holds 2048
    std::string flood;
    for (int i = 0; i < kFlood; ++i) flood += static_cast<char>('A' + i % 26);
    CallerSend(fd, flood + "$");
    EXPECT_TRUE(CallerReadUntil(fd, seen, "DONE\r\n", kCallTimeoutMs)) << seen;
    close(fd);
    dosbox.join();
    EXPECT_TRUE(ran) << ReadWholeFile(drive + "/dosbox.log");
    EXPECT_EQ(ReadWholeFile(drive + "/RESULT.TXT"),
              "lcr-7o1=10\r\nlcr-7e1=26\r\n"       // 7 bits, parity on, odd; then even
              "text-7e1=Hello, 7E1 world\r\ntext-7e1-clean=1\r\n"
              "rts-while-unread=0\r\n"
              "flood-read=" + std::to_string(kFlood) + "\r\nflood-in-order=1\r\nrts-after=1\r\n");
    std::filesystem::remove_all(drive);
}

}  // namespace

// The kit's UART driver on DOSBox's 8250: COM1 is DOSBox's modem, a small
// DOS program plays the BBS and answers, the caller is a TCP client on the
// loopback, and UARTECHO drives the line through the driver's interrupt
// routine.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <thread>

#include "support/dosbox_harness.h"
#include "support/caller_line.h"
#include "support/endpoint_pump.h"

namespace {

constexpr int kCallTimeoutMs = 30000;

class DosUart : public ::testing::Test {
protected:
    virtual std::string EchoArgs() { return ""; }
    void SetUp() override {
        drive_ = MakeDosDrive();
        port_ = FreeTcpPort();
        dosbox_ = std::thread([this] {
            ran_ = RunDosBox(drive_, {"ANSWER 30", "IF ERRORLEVEL 1 GOTO done", "UARTECHO RESULT.TXT" + EchoArgs(), "LINGER", ":done"},
                             {"[serial]", "serial1=modem listenport:" + std::to_string(port_)}, 60000);
        });
    }
    void TearDown() override {
        if (dosbox_.joinable()) dosbox_.join();
        std::filesystem::remove_all(drive_);
    }
    std::string Result() {
        dosbox_.join();
        EXPECT_TRUE(ran_) << ReadWholeFile(drive_ + "/dosbox.log");
        return ReadWholeFile(drive_ + "/RESULT.TXT");
    }

    std::string drive_;
    int port_ = 0;
    std::thread dosbox_;
    bool ran_ = false;
};

TEST_F(DosUart, EchoesThroughTheInterruptRoutineAndGivesThePortBack) {
    int fd = CallerConnect(port_, kCallTimeoutMs);
    ASSERT_GE(fd, 0);
    std::string seen;
    EXPECT_TRUE(CallerReadUntil(fd, seen, "hello from the kit's driver\r\n", kCallTimeoutMs)) << seen;
    // More than one burst, so that the receive and transmit rings both turn.
    std::string typed;
    for (int i = 0; i < 20; ++i) typed += "abc xyz 0123456789 ";
    CallerSend(fd, typed);
    std::string shouted;
    for (char c : typed) shouted += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    EXPECT_TRUE(CallerReadUntil(fd, seen, shouted, kCallTimeoutMs)) << seen;
    CallerSend(fd, "q");
    EXPECT_TRUE(CallerReadUntil(fd, seen, "bye\r\n", kCallTimeoutMs)) << seen;
    EXPECT_EQ(seen, "hello from the kit's driver\r\n" + shouted + "bye\r\n");
    close(fd);
    EXPECT_EQ(Result(), "quit\r\nvector-given-back\r\nmask-as-found\r\nout2-as-found\r\nfound-masked\r\n");
}

TEST_F(DosUart, AHangUpIsACarrierLost) {
    int fd = CallerConnect(port_, kCallTimeoutMs);
    ASSERT_GE(fd, 0);
    std::string seen;
    EXPECT_TRUE(CallerReadUntil(fd, seen, "hello from the kit's driver\r\n", kCallTimeoutMs)) << seen;
    close(fd);
    EXPECT_EQ(Result(), "carrier-lost\r\nvector-given-back\r\nmask-as-found\r\nout2-as-found\r\nfound-masked\r\n");
}

// A BBS whose own routine had the line open: after the door the IRQ is still
// unmasked and OUT2 still raised.
class DosUartOpenLine : public DosUart {
protected:
    std::string EchoArgs() override { return " OPEN"; }
};

TEST_F(DosUartOpenLine, TheMaskBitAndOut2StayAsFound) {
    int fd = CallerConnect(port_, kCallTimeoutMs);
    ASSERT_GE(fd, 0);
    std::string seen;
    EXPECT_TRUE(CallerReadUntil(fd, seen, "hello from the kit's driver\r\n", kCallTimeoutMs)) << seen;
    CallerSend(fd, "aq");
    EXPECT_TRUE(CallerReadUntil(fd, seen, "Abye\r\n", kCallTimeoutMs)) << seen;
    close(fd);
    EXPECT_EQ(Result(), "quit\r\nvector-given-back\r\nmask-as-found\r\nout2-as-found\r\nfound-unmasked\r\n");
}

}  // namespace

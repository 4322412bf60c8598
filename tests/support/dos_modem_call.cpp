/*
 * Plays a caller to a door that runs in DOSBox, whose emulated modem listens on a TCP port.
 * DosModemVisit runs DOSBox on a second thread and hands the connected caller to the test's
 * function, which can follow the door with CallerAwaitOneOf and CallerKeys. The text received and
 * the place read up to stay in ModemCaller from one wait to the next.
 */
#include "support/dos_modem_call.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/caller_line.h"
#include "support/dosbox_harness.h"
#include "support/endpoint_pump.h"

int CallerAwaitOneOf(ModemCaller& c, const std::vector<std::string>& texts, int timeoutMs) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // The order of 'texts' decides, not that of arrival: with "A B" unread and {"B", "A"}
        // awaited, 0 comes back and the A is skipped.
        for (std::size_t i = 0; i < texts.size(); ++i) {
            std::size_t at = c.got.find(texts[i], c.from);
            if (at != std::string::npos) {
                c.from = at + texts[i].size();
                return static_cast<int>(i);
            }
        }
        if (std::chrono::steady_clock::now() > until || !CallerReadQuiet(c.fd, c.got, 50)) return -1;
    }
}

void CallerKeys(ModemCaller& c, const std::string& after, const std::string& keys) {
    EXPECT_EQ(CallerAwaitOneOf(c, {after}), 0) << after << "\n" << c.got;
    if (!keys.empty()) CallerSend(c.fd, keys);
}

bool DosModemVisit(const std::string& drive, const std::vector<std::string>& before, const std::string& door,
                   const std::function<void(ModemCaller&)>& call, int timeoutMs) {
    namespace fs = std::filesystem;
    // ANSWER makes this file once the BBS waits: the modem turns away a call
    // that comes earlier.
    const std::string waiting = drive + "/WAITING";
    // Files of an earlier visit would pass for this visit's signal and screen.
    fs::remove(waiting);
    fs::remove(drive + "/SCREEN.BIN");
    int port = FreeTcpPort();
    std::vector<std::string> commands = before;
    for (const char* c : {"ANSWER 30 WAITING", "IF ERRORLEVEL 1 GOTO done"}) commands.push_back(c);
    commands.push_back(door);
    // ERRORLEVEL 1 holds for 1 and above, so a failing door skips SNAP, leaves no SCREEN.BIN and
    // makes the visit answer false.
    for (const char* c : {"IF ERRORLEVEL 1 GOTO done", "SNAP SCREEN.BIN", "LINGER", ":done"}) commands.push_back(c);
    bool ran = false;
    std::thread dosbox([&] {
        ran = RunDosBox(drive, commands, {"[serial]", "serial1=modem listenport:" + std::to_string(port)}, 3 * timeoutMs);
    });
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!fs::exists(waiting) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    int fd = CallerConnect(port, timeoutMs);
    EXPECT_GE(fd, 0);
    if (fd >= 0) {
        ModemCaller caller;
        caller.fd = fd;
        call(caller);
        EXPECT_TRUE(CallerSeesClose(fd, caller.got, timeoutMs)) << caller.got;
        close(fd);
    }
    // The thread writes 'ran' and DOSBox the screen file, so both are read only after the join.
    dosbox.join();
    TextScreen screen;
    return ran && ReadSnap(drive + "/SCREEN.BIN", screen);
}

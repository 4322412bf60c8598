// A caller on DOSBox's modem: DOSBox on a drive, its COM1 the modem, ANSWER
// playing the BBS, then a door; the caller, a TCP client on the loopback,
// reads what the door sends and answers prompts as they come.
#pragma once

#include <functional>
#include <string>
#include <vector>

// The caller's side of a visit: what came so far, and how far it was read.
struct ModemCaller {
    int fd = -1;
    std::string got;
    std::size_t from = 0;
};

// Reads until one of 'texts' shows past what was read; the one found (the
// reading goes on after it), or -1 after 'timeoutMs' or the far side's close.
int CallerAwaitOneOf(ModemCaller& c, const std::vector<std::string>& texts, int timeoutMs = 30000);
// The text awaited (a failure of the test when it does not come), then 'keys'.
void CallerKeys(ModemCaller& c, const std::string& after, const std::string& keys);

// Runs DOSBox on 'drive' with the batch lines 'before', ANSWER, the 'door'
// line and SNAP SCREEN.BIN when the door ended with 0; 'call' plays the
// caller once the BBS waits, and the caller then waits for the hang-up. False
// when DOSBox did not end well or the door's exit code was not 0.
bool DosModemVisit(const std::string& drive, const std::vector<std::string>& before, const std::string& door,
                   const std::function<void(ModemCaller&)>& call, int timeoutMs = 30000);

// DOSBox as the PC for the DOS build: a host folder as drive C: holding the
// door and the suite's DOS programs, an autoexec, a headless run, and the
// screens the runs leave behind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/scratch_files.h"

// A BIOS key word: the character in the low byte, the scan code in the high
// one; extended keys have the character 0.
using BiosKey = std::uint16_t;
// Plain characters as keys, Enter, Backspace and Esc with their scan codes.
std::vector<BiosKey> BiosKeys(const std::string& text);
BiosKey ExtendedKey(int scanCode);

// An 80x25 text screen: characters and attributes, the cursor from 1.
struct TextScreen {
    std::uint8_t chars[25][80] = {};
    std::uint8_t attrs[25][80] = {};
    int column = 0, row = 0;
};
// Row 1 to 25 as its PC character bytes, trailing blanks dropped.
std::string TextScreenRow(const TextScreen& screen, int row);
std::string TextScreenDump(const TextScreen& screen);

// A fresh drive: the shipped DOOR.CTL and DROP.INI and the DOS build's
// programs (TESTDOOR.EXE and the test programs beside it).
std::string MakeDosDrive();
// The typed-ahead keys for the KEYS program, as the file 'name' on the drive.
void WriteDosKeys(const std::string& drive, const std::string& name, const std::vector<BiosKey>& keys);
// Runs DOSBox headless on the drive: 'commands' after the drive is mounted
// and made current, then it ends; 'conf' lines go into the configuration
// before the autoexec (a serial port, say). False when DOSBox did not end
// within 'timeoutMs' or could not start.
bool RunDosBox(const std::string& drive, const std::vector<std::string>& commands,
               const std::vector<std::string>& conf = {}, int timeoutMs = 30000);
// The host's date as YYYY-MM-DD: DOSBox's PC keeps it.
std::string HostToday();

// A figure of a DOS program's size report (NAME.SIZE in the DOS build):
// the number on the line that starts with 'label', -1 when there is none.
long DosSizeFigure(const std::string& program, const std::string& label);

// A screen written by the SNAP program; false when the file is missing or short.
bool ReadSnap(const std::string& path, TextScreen& screen);

// What the local ANSI emulator's parser (ansi_parser.cpp) hands its
// executor (ansi_execute.cpp): complete commands, with their final byte and
// parameters, and runs of characters to show.
#pragma once

#include <cstdint>

#include "base/text.h"

// A pending sequence holds at most 50 characters, ESC counted; the buffer has
// room for one more so that the character that overflows it is shown with it.
constexpr int kSequenceMax = 50;
using SequenceText = Text<kSequenceMax + 1>;

// The commands of the final bytes. The four moves come first: they read one
// count before the position.
enum class AnsiCommand : std::uint8_t {
    None, Up, Down, Right, Left, Position, EraseDisplay, EraseLine, Rendition, Save, Restore,
};

struct AnsiCommandRow {
    char final;
    AnsiCommand command;
};

// Every command letter, once.
constexpr AnsiCommandRow kAnsiCommandTable[] = {
    {'A', AnsiCommand::Up},           {'B', AnsiCommand::Down},      {'C', AnsiCommand::Right},
    {'D', AnsiCommand::Left},         {'H', AnsiCommand::Position},  {'f', AnsiCommand::Position},
    {'J', AnsiCommand::EraseDisplay}, {'K', AnsiCommand::EraseLine}, {'m', AnsiCommand::Rendition},
    {'s', AnsiCommand::Save},         {'u', AnsiCommand::Restore},
};

// The command table spread out over every byte, built at compile time.
struct AnsiCommandLookup {
    AnsiCommand command[256];
};

constexpr AnsiCommandLookup BuildAnsiCommandLookup() {
    AnsiCommandLookup lookup{};
    for (const AnsiCommandRow& row : kAnsiCommandTable) lookup.command[static_cast<std::uint8_t>(row.final)] = row.command;
    return lookup;
}

inline constexpr AnsiCommandLookup kAnsiCommandLookup = BuildAnsiCommandLookup();

// The command a final byte runs; None for a byte that ends no command.
constexpr AnsiCommand AnsiCommandOf(std::uint8_t final) { return kAnsiCommandLookup.command[final]; }

// At most this many parameters fit a pending sequence (";" pairs before a
// digit).
constexpr int kAnsiParametersMax = kSequenceMax - 2;

// A complete command as the parser decoded it.
struct AnsiCall {
    AnsiCommand command = AnsiCommand::None;
    char final = 0;
    bool bare = false;  // ESC "[" and the final byte, no parameter characters
    // The parameters in order, 0 to 99 each; reading past them answers -1.
    int count = 0;
    std::uint8_t values[kAnsiParametersMax] = {};
    // A parameter of three digits or more ends them: the rest of the
    // sequence, from it to the final byte, is shown as text when the command
    // reads that far, and the command carries on with no parameters.
    bool tooLong = false;
    const char* rest = nullptr;
    int restLength = 0;
};

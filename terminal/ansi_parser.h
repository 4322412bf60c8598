// The local ANSI emulator's parser: bytes to what the executor does with
// them, complete commands and runs of characters to show. It only decodes:
// it calls nothing of the executor's, and keeps its own state.
#pragma once

#include <cstdint>

#include "terminal/ansi_command.h"

struct AnsiParserRecord {
    // The pending control sequence; its contents are the parser state: empty
    // (ground), ESC alone (escape), or ESC "[" and parameter characters
    // (sequence).
    // Emptied as a sequence ends; what it held stays in place for the item
    // that hands it on.
    SequenceText SequenceBuffer;
    AnsiCall Call;
};

extern AnsiParserRecord AnsiParser;

// Ground, no sequence pending.
void AnsiParserReset();

// What the parser hands on: nothing yet (a sequence goes on), characters to
// show as they are (glyphs and control characters alike), or a command.
enum class AnsiItemKind : std::uint8_t { None, Text, Command };
struct AnsiItem {
    AnsiItemKind kind = AnsiItemKind::None;
    const char* chars = nullptr;  // Text, valid until the next decode
    int count = 0;
    const AnsiCall* call = nullptr;  // Command, valid until the next decode
};

// Decodes the start of 'chars' (count > 0): in the ground state a run of
// characters up to the next ESC, or a control sequence that lies whole
// there; otherwise one character, a sequence going on across writes.
// Answers how many characters it took, with the same effect as taking them
// one at a time.
int AnsiDecode(const char* chars, int count, AnsiItem* item);

// Takes the next numeric parameter off a pending sequence in 'buffer': 0 to
// 99, or -1 when none is left. One of three digits or more is too long:
// -1, '*tooLong' set, and 'buffer' left holding the rest from it on.
int AnsiNextParameter(SequenceText& buffer, bool* tooLong = nullptr);

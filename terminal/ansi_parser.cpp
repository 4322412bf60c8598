// Bytes to commands: the parser of the local ANSI emulator and its parameters.
#include "terminal/ansi_parser.h"

#include <cstdint>

#include "platform/keys.h"

namespace {

enum class ParserState : std::uint8_t { Ground, Escape, Sequence };

enum class ParserAction : std::uint8_t {
    Put,       // render the character
    Begin,     // buffer becomes ESC
    Open,      // buffer becomes ESC "["
    Collect,   // parameter character appended; overflow shows the buffer
    Execute,   // a final letter runs its command
    ShowAll,   // buffer and character shown as text, buffer emptied
};

struct ParserRow {
    ParserState state;
    std::uint8_t first, last;
    ParserAction action;
};

// Searched top to bottom, the first row that matches wins. The next state is
// whatever the action leaves in the buffer.
constexpr ParserRow kParserTable[] = {
    {ParserState::Ground, kEsc, kEsc, ParserAction::Begin},
    {ParserState::Ground, 0, 255, ParserAction::Put},
    {ParserState::Escape, '[', '[', ParserAction::Open},
    {ParserState::Escape, 0, 255, ParserAction::ShowAll},
    {ParserState::Sequence, '0', '9', ParserAction::Collect},
    {ParserState::Sequence, ';', ';', ParserAction::Collect},
    {ParserState::Sequence, 0, 255, ParserAction::Execute},  // the final bytes of the command table
    {ParserState::Sequence, 0, 255, ParserAction::ShowAll},  // ESC and "[" included
};

// Characters of ESC "[" before the parameter text.
constexpr int kIntroducer = 2;

// The parser state that the buffer's contents stand for.
ParserState StateOf(const SequenceText& buffer) {
    if (buffer.length == 0) return ParserState::Ground;
    if (buffer.length == 1) return ParserState::Escape;
    return ParserState::Sequence;
}

constexpr int kStates = 3;

// Two actions to a byte: the table is small enough for a DOS program's
// heap to keep its room.
struct ParserLookup {
    std::uint8_t actions[kStates][128];
};

// A row matches a character in its range; an Execute row only a final byte
// that runs a command.
constexpr bool RowMatches(const ParserRow& row, int state, int ch) {
    if (static_cast<int>(row.state) != state || ch < row.first || ch > row.last) return false;
    return row.action != ParserAction::Execute || AnsiCommandOf(static_cast<std::uint8_t>(ch)) != AnsiCommand::None;
}

constexpr ParserAction RowAction(int state, int ch) {
    for (const ParserRow& row : kParserTable)
        if (RowMatches(row, state, ch)) return row.action;
    return ParserAction::ShowAll;
}

// The table spread out by state and character, built once at compile time.
constexpr ParserLookup BuildLookup() {
    ParserLookup lookup{};
    for (int state = 0; state < kStates; ++state)
        for (int ch = 0; ch < 256; ch += 2)
            lookup.actions[state][ch / 2] = static_cast<std::uint8_t>(static_cast<int>(RowAction(state, ch)) |
                                                                      static_cast<int>(RowAction(state, ch + 1)) << 4);
    return lookup;
}

constexpr ParserLookup kParserLookup = BuildLookup();

// What the parser does with a character in a state.
ParserAction ActionFor(ParserState state, std::uint8_t ch) {
    return static_cast<ParserAction>(kParserLookup.actions[static_cast<int>(state)][ch / 2] >> (ch & 1) * 4 & 0x0F);
}

// The pending buffer handed on as text, in place; the buffer is emptied
// (it has room for the character that ends it).
AnsiItem ShowBuffer() {
    SequenceText& buffer = AnsiParser.SequenceBuffer;
    int shown = buffer.length;
    TextClear(buffer);
    return AnsiItem{AnsiItemKind::Text, buffer.chars, shown, nullptr};
}

// A decimal digit of a parameter.
bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// Removes 'count' characters from the start of the parameter text.
void DropParameterChars(SequenceText& buffer, int count) {
    int from = kIntroducer + count;
    int to = kIntroducer;
    while (from < buffer.length) buffer.chars[to++] = buffer.chars[from++];
    buffer.length = static_cast<std::uint8_t>(to);
}

// The command the buffer's sequence and its final byte make, parameters
// decoded; the buffer is emptied.
AnsiItem Command(char final) {
    SequenceText& buffer = AnsiParser.SequenceBuffer;
    AnsiCall& call = AnsiParser.Call;
    call.command = AnsiCommandOf(static_cast<std::uint8_t>(final));
    call.final = final;
    call.bare = buffer.length == kIntroducer;
    call.count = 0;
    call.tooLong = false;
    for (;;) {
        int value = AnsiNextParameter(buffer, &call.tooLong);
        if (value < 0) break;
        call.values[call.count++] = static_cast<std::uint8_t>(value);
    }
    call.rest = buffer.chars;
    call.restLength = 0;
    if (call.tooLong) {
        TextAppendChar(buffer, final);
        call.restLength = buffer.length;
    }
    TextClear(buffer);
    return AnsiItem{AnsiItemKind::Command, nullptr, 0, &call};
}

// One character through the state table.
AnsiItem Step(const char* at) {
    SequenceText& buffer = AnsiParser.SequenceBuffer;
    char ch = *at;
    switch (ActionFor(StateOf(buffer), static_cast<std::uint8_t>(ch))) {
        case ParserAction::Put: return AnsiItem{AnsiItemKind::Text, at, 1, nullptr};
        case ParserAction::Begin:
            TextClear(buffer);
            TextAppendChar(buffer, kEsc);
            break;
        case ParserAction::Open: TextAppendChar(buffer, '['); break;
        case ParserAction::Collect:
            TextAppendChar(buffer, ch);
            if (buffer.length > kSequenceMax) return ShowBuffer();
            break;
        case ParserAction::Execute: return Command(ch);
        case ParserAction::ShowAll:
            TextAppendChar(buffer, ch);
            return ShowBuffer();
    }
    return AnsiItem{};
}

// In the ground state, a control sequence that lies whole at the start of
// 'chars' and ends in a command's final byte, taken as stepping it would;
// answers how many characters it took, 0 for anything else.
int WholeSequence(const char* chars, int count, AnsiItem* item) {
    if (count < kIntroducer + 1 || chars[0] != static_cast<char>(kEsc) || chars[1] != '[') return 0;
    // Parameter characters are copied up to the bound that would overflow the
    // buffer; a sequence that reaches it, or ends otherwise, goes the long way.
    // The buffer's length stays 0 until the sequence is taken.
    SequenceText& buffer = AnsiParser.SequenceBuffer;
    buffer.chars[0] = chars[0];
    buffer.chars[1] = chars[1];
    int end = kIntroducer;
    while (end < count && end < kSequenceMax) {
        char ch = chars[end];
        if (ActionFor(ParserState::Sequence, static_cast<std::uint8_t>(ch)) != ParserAction::Collect) break;
        buffer.chars[end++] = ch;
    }
    if (end == count) return 0;
    auto final = static_cast<std::uint8_t>(chars[end]);
    if (ActionFor(ParserState::Sequence, final) != ParserAction::Execute) return 0;
    buffer.length = static_cast<std::uint8_t>(end);
    *item = Command(static_cast<char>(final));
    return end + 1;
}

}  // namespace

AnsiParserRecord AnsiParser;

void AnsiParserReset() { AnsiParser = AnsiParserRecord{}; }

int AnsiDecode(const char* chars, int count, AnsiItem* item) {
    *item = AnsiItem{};
    if (AnsiParser.SequenceBuffer.length == 0) {
        int run = 0;
        while (run < count && chars[run] != static_cast<char>(kEsc)) ++run;
        if (run > 0) {
            *item = AnsiItem{AnsiItemKind::Text, chars, run, nullptr};
            return run;
        }
        int taken = WholeSequence(chars, count, item);
        if (taken > 0) return taken;
    }
    *item = Step(chars);
    return 1;
}

int AnsiNextParameter(SequenceText& buffer, bool* tooLong) {
    int firstDigit = kIntroducer;
    while (firstDigit < buffer.length && !IsDigit(buffer.chars[firstDigit])) ++firstDigit;
    if (firstDigit == buffer.length) return -1;
    // An empty parameter counts as 0.
    if (buffer.chars[kIntroducer] == ';') {
        DropParameterChars(buffer, 1);
        return 0;
    }
    int digits = 0;
    while (kIntroducer + digits < buffer.length && IsDigit(buffer.chars[kIntroducer + digits])) ++digits;
    if (digits >= 3) {
        if (tooLong != nullptr) *tooLong = true;
        return -1;
    }
    int value = 0;
    for (int i = 0; i < digits; ++i) value = value * 10 + (buffer.chars[kIntroducer + i] - '0');
    int used = digits;
    if (kIntroducer + used < buffer.length && buffer.chars[kIntroducer + used] == ';') ++used;
    DropParameterChars(buffer, used);
    return value;
}

// Bytes to commands: the parser of the local ANSI emulator and its parameters.
#include "terminal/ansi_state.h"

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

struct ParserLookup {
    ParserAction action[kStates][256];
};

// A row matches a character in its range; an Execute row only a final byte
// that runs a command.
constexpr bool RowMatches(const ParserRow& row, int state, int ch) {
    if (static_cast<int>(row.state) != state || ch < row.first || ch > row.last) return false;
    return row.action != ParserAction::Execute || AnsiCommandOf(static_cast<std::uint8_t>(ch)) != AnsiCommand::None;
}

// The table spread out by state and character, built once at compile time.
constexpr ParserLookup BuildLookup() {
    ParserLookup lookup{};
    for (int state = 0; state < kStates; ++state)
        for (int ch = 0; ch < 256; ++ch) {
            lookup.action[state][ch] = ParserAction::ShowAll;
            for (const ParserRow& row : kParserTable)
                if (RowMatches(row, state, ch)) {
                    lookup.action[state][ch] = row.action;
                    break;
                }
        }
    return lookup;
}

constexpr ParserLookup kParserLookup = BuildLookup();

// What the parser does with a character in a state.
ParserAction ActionFor(ParserState state, std::uint8_t ch) { return kParserLookup.action[static_cast<int>(state)][ch]; }

// Shows the pending buffer and one more character as text and empties it.
void ShowBufferWith(char ch) {
    SequenceText& buffer = AnsiState.SequenceBuffer;
    String shown = MakeText(buffer.chars, buffer.length);
    TextAppendChar(shown, ch);
    TextClear(buffer);
    LocalPutText(shown);
}

// A decimal digit of a parameter.
bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// Removes 'count' characters from the start of the parameter text.
void DropParameterChars(int count) {
    SequenceText& buffer = AnsiState.SequenceBuffer;
    int from = kIntroducer + count;
    int to = kIntroducer;
    while (from < buffer.length) buffer.chars[to++] = buffer.chars[from++];
    buffer.length = static_cast<std::uint8_t>(to);
}

}  // namespace

void AnsiFeedChar(char ch) {
    SequenceText& buffer = AnsiState.SequenceBuffer;
    auto byte = static_cast<std::uint8_t>(ch);
    switch (ActionFor(StateOf(buffer), byte)) {
        case ParserAction::Put:
            LocalPutChar(ch);
            break;
        case ParserAction::Begin:
            TextClear(buffer);
            TextAppendChar(buffer, kEsc);
            break;
        case ParserAction::Open:
            TextAppendChar(buffer, '[');
            break;
        case ParserAction::Collect:
            TextAppendChar(buffer, ch);
            if (buffer.length > kSequenceMax) {
                String shown = MakeText(buffer.chars, buffer.length);
                TextClear(buffer);
                LocalPutText(shown);
            }
            break;
        case ParserAction::Execute:
            AnsiState.Final = ch;
            AnsiExecute(AnsiCommandOf(byte));
            TextClear(buffer);
            break;
        case ParserAction::ShowAll:
            ShowBufferWith(ch);
            break;
    }
}

int AnsiFeedSequence(const char* chars, int count) {
    if (count < kIntroducer + 1 || chars[0] != static_cast<char>(kEsc) || chars[1] != '[') return 0;
    // Parameter characters are copied up to the bound that would overflow the
    // buffer; a sequence that reaches it, or ends otherwise, goes the long way.
    // The buffer's length stays 0 until the sequence is taken.
    SequenceText& buffer = AnsiState.SequenceBuffer;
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
    AnsiState.Final = static_cast<char>(final);
    AnsiExecute(AnsiCommandOf(final));
    TextClear(buffer);
    return end + 1;
}

int NextParameter() {
    const SequenceText& buffer = AnsiState.SequenceBuffer;
    int firstDigit = kIntroducer;
    while (firstDigit < buffer.length && !IsDigit(buffer.chars[firstDigit])) ++firstDigit;
    if (firstDigit == buffer.length) return -1;
    // An empty parameter counts as 0.
    if (buffer.chars[kIntroducer] == ';') {
        DropParameterChars(1);
        return 0;
    }
    int digits = 0;
    while (kIntroducer + digits < buffer.length && IsDigit(buffer.chars[kIntroducer + digits])) ++digits;
    if (digits >= 3) {
        // Too long: the rest of the sequence is shown, and the command carries
        // on with no further parameters, since the buffer is now empty.
        ShowBufferWith(AnsiState.Final);
        return -1;
    }
    int value = 0;
    for (int i = 0; i < digits; ++i) value = value * 10 + (buffer.chars[kIntroducer + i] - '0');
    int used = digits;
    if (kIntroducer + used < buffer.length && buffer.chars[kIntroducer + used] == ';') ++used;
    DropParameterChars(used);
    return value;
}

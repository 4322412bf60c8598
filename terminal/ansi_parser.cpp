// Bytes to commands: the parser of the local ANSI emulator and its parameters.
#include "terminal/ansi_state.h"

#include <cstdint>

SequenceText SequenceBuffer;

namespace {

constexpr char kEsc = 27;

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
    {ParserState::Sequence, 'A', 'D', ParserAction::Execute},
    {ParserState::Sequence, 'H', 'H', ParserAction::Execute},
    {ParserState::Sequence, 'J', 'K', ParserAction::Execute},
    {ParserState::Sequence, 'f', 'f', ParserAction::Execute},
    {ParserState::Sequence, 'm', 'm', ParserAction::Execute},
    {ParserState::Sequence, 's', 's', ParserAction::Execute},
    {ParserState::Sequence, 'u', 'u', ParserAction::Execute},
    {ParserState::Sequence, 0, 255, ParserAction::ShowAll},  // ESC and "[" included
};

// Characters of ESC "[" before the parameter text.
constexpr int kIntroducer = 2;

// The final letter of the command being run, shown with a too-long parameter.
char gFinal = 0;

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

// The table spread out by state and character, built once at compile time.
// The table spread out by state and character, built once at compile time.
constexpr ParserLookup BuildLookup() {
    ParserLookup lookup{};
    for (int state = 0; state < kStates; ++state)
        for (int ch = 0; ch < 256; ++ch) {
            lookup.action[state][ch] = ParserAction::ShowAll;
            for (const ParserRow& row : kParserTable)
                if (static_cast<int>(row.state) == state && ch >= row.first && ch <= row.last) {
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
    String shown = MakeText(SequenceBuffer.chars, SequenceBuffer.length);
    TextAppendChar(shown, ch);
    TextClear(SequenceBuffer);
    LocalPutText(shown);
}

// A decimal digit of a parameter.
bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// Removes 'count' characters from the start of the parameter text.
void DropParameterChars(int count) {
    int from = kIntroducer + count;
    int to = kIntroducer;
    while (from < SequenceBuffer.length) SequenceBuffer.chars[to++] = SequenceBuffer.chars[from++];
    SequenceBuffer.length = static_cast<std::uint8_t>(to);
}

}  // namespace

void AnsiFeedChar(char ch) {
    auto byte = static_cast<std::uint8_t>(ch);
    switch (ActionFor(StateOf(SequenceBuffer), byte)) {
        case ParserAction::Put:
            LocalPutChar(ch);
            break;
        case ParserAction::Begin:
            TextClear(SequenceBuffer);
            TextAppendChar(SequenceBuffer, kEsc);
            break;
        case ParserAction::Open:
            TextAppendChar(SequenceBuffer, '[');
            break;
        case ParserAction::Collect:
            TextAppendChar(SequenceBuffer, ch);
            if (SequenceBuffer.length > kSequenceMax) {
                String shown = MakeText(SequenceBuffer.chars, SequenceBuffer.length);
                TextClear(SequenceBuffer);
                LocalPutText(shown);
            }
            break;
        case ParserAction::Execute:
            gFinal = ch;
            AnsiExecute(ch);
            TextClear(SequenceBuffer);
            break;
        case ParserAction::ShowAll:
            ShowBufferWith(ch);
            break;
    }
}

int NextParameter() {
    bool anyDigit = false;
    for (int i = kIntroducer; i < SequenceBuffer.length; ++i)
        if (IsDigit(SequenceBuffer.chars[i])) anyDigit = true;
    if (!anyDigit) return -1;
    // An empty parameter counts as 0.
    if (SequenceBuffer.chars[kIntroducer] == ';') {
        DropParameterChars(1);
        return 0;
    }
    int digits = 0;
    while (kIntroducer + digits < SequenceBuffer.length && IsDigit(SequenceBuffer.chars[kIntroducer + digits])) ++digits;
    if (digits >= 3) {
        // Too long: the rest of the sequence is shown, and the command carries
        // on with no further parameters, since the buffer is now empty.
        ShowBufferWith(gFinal);
        return -1;
    }
    int value = 0;
    for (int i = 0; i < digits; ++i) value = value * 10 + (SequenceBuffer.chars[kIntroducer + i] - '0');
    int used = digits;
    if (kIntroducer + used < SequenceBuffer.length && SequenceBuffer.chars[kIntroducer + used] == ';') ++used;
    DropParameterChars(used);
    return value;
}

// The terminal key decoder: a table of the sequences common terminals send,
// the ones terminfo names for this terminal, and the ESC delay. Bytes and
// times in, keys out; it calls nothing of the door.
#include "platform/host/key_decoder.h"

#include <cwchar>

#include "platform/host/cp437.h"
#include "platform/keys.h"

namespace {

enum class KeyKind : std::uint8_t { Scan, Char };

struct KeySequence {
    const char* bytes;
    std::uint8_t code;
    KeyKind kind;
};

// A table row for a key without a character, and one for a character.
constexpr KeySequence Scan(const char* bytes, std::uint8_t code) { return {bytes, code, KeyKind::Scan}; }
constexpr KeySequence Char(const char* bytes, std::uint8_t code) { return {bytes, code, KeyKind::Char}; }

// What xterm, the Linux console, rxvt, tmux and screen send, whatever TERM
// says; normal and application cursor modes alike.
constexpr KeySequence kBuiltInKeys[] = {
    // F1-F4: xterm, tmux, screen (SS3), then the vt220 and rxvt forms.
    Scan("\x1bOP", kF1), Scan("\x1bOQ", kF2), Scan("\x1bOR", kF3), Scan("\x1bOS", kF4),
    Scan("\x1b[11~", kF1), Scan("\x1b[12~", kF2), Scan("\x1b[13~", kF3), Scan("\x1b[14~", kF4),
    // F1-F5 on the Linux console.
    Scan("\x1b[[A", kF1), Scan("\x1b[[B", kF2), Scan("\x1b[[C", kF3), Scan("\x1b[[D", kF4), Scan("\x1b[[E", kF5),
    // F5-F10 everywhere (there is no 16~).
    Scan("\x1b[15~", kF5), Scan("\x1b[17~", kF6), Scan("\x1b[18~", kF7), Scan("\x1b[19~", kF8),
    Scan("\x1b[20~", kF9), Scan("\x1b[21~", kF10),
    // Cursor keys.
    Scan("\x1b[A", kUp), Scan("\x1bOA", kUp), Scan("\x1b[B", kDown), Scan("\x1bOB", kDown),
    Scan("\x1b[D", kLeft), Scan("\x1bOD", kLeft), Scan("\x1b[C", kRight), Scan("\x1bOC", kRight),
    // Home and End: xterm, the Linux console, tmux and screen, rxvt.
    Scan("\x1b[H", kHome), Scan("\x1bOH", kHome), Scan("\x1b[1~", kHome), Scan("\x1b[7~", kHome),
    Scan("\x1b[F", kEnd), Scan("\x1bOF", kEnd), Scan("\x1b[4~", kEnd), Scan("\x1b[8~", kEnd),
    // The editing block.
    Scan("\x1b[5~", kPgUp), Scan("\x1b[6~", kPgDn), Scan("\x1b[2~", kIns), Scan("\x1b[3~", kDel),
    // The numeric keypad, should the terminal be in application keypad mode.
    Char("\x1bOp", '0'), Char("\x1bOq", '1'), Char("\x1bOr", '2'), Char("\x1bOs", '3'), Char("\x1bOt", '4'),
    Char("\x1bOu", '5'), Char("\x1bOv", '6'), Char("\x1bOw", '7'), Char("\x1bOx", '8'), Char("\x1bOy", '9'),
    Char("\x1bOM", kEnter), Char("\x1bOj", '*'), Char("\x1bOk", '+'), Char("\x1bOl", ','), Char("\x1bOm", '-'),
    Char("\x1bOn", '.'), Char("\x1bOo", '/'),
};

constexpr int kLearnedMax = 32;  // terminfo names 20 keys; room for a few more

struct LearnedKey {
    char bytes[kKeySequenceMax + 1];
    std::uint8_t scanCode;
};

struct Decoder {
    // The escape sequence being read; skipping once it outgrew the buffer.
    char sequence[kKeySequenceMax + 1];
    int length;
    bool overflowed;
    std::int64_t lastByteMs;
    // The UTF-8 character being read, and its bytes so far, which a locale
    // of its own 8-bit characters reads one by one should they prove no
    // UTF-8.
    char32_t code;
    int continuationsDue;
    char32_t smallest;  // below it the character was overlong
    std::uint8_t held[4];
    int heldCount;
    std::int64_t heldMs;
    bool dropNextChar;  // the character after an ESC (Alt and a key) is no key
    bool afterCr;       // a LF close behind a CR is the same Enter
    std::int64_t crMs;
    bool utf8;
    bool localeBytes;  // the locale has 8-bit characters of its own (Latin-1, say)
};

Decoder gDecoder = {{}, 0, false, 0, 0, 0, 0, {}, 0, 0, false, false, 0, true, false};
// Where the keys of the current call go.
std::uint8_t* gOut = nullptr;
int gOutCount = 0;

void Out(std::uint8_t key) { gOut[gOutCount++] = key; }

void OutExtended(std::uint8_t scanCode) {
    Out(0);
    Out(scanCode);
}
LearnedKey gLearned[kLearnedMax];
int gLearnedCount = 0;

// How far a table entry matches the pending sequence.
enum class Match { None, Prefix, Full };

// Compares a table entry with the 'length' bytes read so far.
Match Compare(const char* entry, const char* seq, int length) {
    int i = 0;
    for (; i < length; ++i)
        if (entry[i] != seq[i]) return Match::None;
    return entry[i] == '\0' ? Match::Full : Match::Prefix;
}

// Forgets the escape sequence being read.
void ResetSequence() {
    gDecoder.length = 0;
    gDecoder.overflowed = false;
}

// Pushes a decoded character unless it belongs to an Alt combination.
void PushChar(std::uint8_t key) {
    if (gDecoder.dropNextChar) {
        gDecoder.dropNextChar = false;
        return;
    }
    Out(key);
}

// Pushes the PC character a code point stands for; others are dropped.
void PushCodePoint(char32_t code) {
    int pc = UnicodeToCp437(code);
    if (pc < 0) {
        gDecoder.dropNextChar = false;
        return;
    }
    PushChar(static_cast<std::uint8_t>(pc));
}

// Reads a byte that is no part of a UTF-8 character as a character of the
// locale's own set, where it has 8-bit characters; else the byte is no key,
// and no Alt combination waits on it any more.
void TakeLocaleByte(std::uint8_t b) {
    if (gDecoder.localeBytes) {
        std::mbstate_t state{};
        wchar_t wide = 0;
        char c = static_cast<char>(b);
        if (std::mbrtowc(&wide, &c, 1, &state) == 1) {
            PushCodePoint(static_cast<char32_t>(wide));
            return;
        }
    }
    gDecoder.dropNextChar = false;
}

// The bytes of an unfinished UTF-8 character proved to be none.
void ReleaseHeld() {
    int count = gDecoder.heldCount;
    gDecoder.heldCount = 0;
    gDecoder.continuationsDue = 0;
    for (int i = 0; i < count; ++i) TakeLocaleByte(gDecoder.held[i]);
}

// Takes one byte of 128 up. UTF-8 is read whatever the locale says, since
// terminals send it in locales that have none (a minimal system sets no
// LANG); what is not UTF-8 is read as the locale's own.
void TakeHighByte(std::uint8_t b, std::int64_t nowMs) {
    if ((b & 0xC0) == 0x80) {
        if (gDecoder.continuationsDue == 0) {  // stray continuation byte
            TakeLocaleByte(b);
            return;
        }
        gDecoder.held[gDecoder.heldCount++] = b;
        gDecoder.code = (gDecoder.code << 6) | (b & 0x3F);
        if (--gDecoder.continuationsDue > 0) return;
        char32_t c = gDecoder.code;
        bool valid = c >= gDecoder.smallest && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
        if (valid) {
            gDecoder.heldCount = 0;
            PushCodePoint(c);
        } else {
            ReleaseHeld();
        }
        return;
    }
    if (gDecoder.continuationsDue > 0) ReleaseHeld();  // a new lead byte ends an unfinished character
    int due = 0;
    if (b >= 0xC2 && b <= 0xDF) {
        gDecoder.code = b & 0x1F;
        due = 1;
        gDecoder.smallest = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        gDecoder.code = b & 0x0F;
        due = 2;
        gDecoder.smallest = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        gDecoder.code = b & 0x07;
        due = 3;
        gDecoder.smallest = 0x10000;
    }
    if (due == 0) {
        TakeLocaleByte(b);
        return;
    }
    gDecoder.continuationsDue = due;
    gDecoder.held[0] = b;
    gDecoder.heldCount = 1;
    gDecoder.heldMs = nowMs;
}

// Whether held bytes wait for the ESC delay to be read by the locale: only
// a locale with 8-bit characters of its own can read them at all.
bool HeldPending() { return gDecoder.localeBytes && gDecoder.continuationsDue > 0; }

// Takes one byte outside an escape sequence.
void TakeGroundByte(std::uint8_t b, std::int64_t nowMs, bool afterCr) {
    if (b >= 0x80) {
        TakeHighByte(b, nowMs);
        return;
    }
    if (gDecoder.continuationsDue > 0) ReleaseHeld();  // an unfinished character is no UTF-8
    gDecoder.dropNextChar = false;
    switch (b) {
        case kEsc:
            gDecoder.sequence[0] = static_cast<char>(kEsc);
            gDecoder.length = 1;
            gDecoder.lastByteMs = nowMs;
            break;
        case kEnter:
            Out(kEnter);
            gDecoder.afterCr = true;
            gDecoder.crMs = nowMs;
            break;
        case 10:
            if (!(afterCr && nowMs - gDecoder.crMs <= kEscapeDelayMs)) Out(kEnter);
            break;
        case 127:  // DEL, what most terminals send for Backspace
        case kBackspace:
            Out(kBackspace);
            break;
        case 0:  // a 0 would be read as the start of an extended key
            break;
        default:
            Out(b);
            break;
    }
}

// Whether an unknown sequence has reached its end (ECMA-48 CSI and SS3
// forms, the Linux console's ESC [ [ x, and ESC with one character).
bool SequenceComplete() {
    const char* s = gDecoder.sequence;
    int n = gDecoder.length;
    if (n < 2) return false;
    auto last = static_cast<std::uint8_t>(s[n - 1]);
    if (s[1] == '[') {
        if (n >= 3 && s[2] == '[') return n >= 4;
        return n >= 3 && last >= 0x40 && last <= 0x7E;
    }
    if (s[1] == 'O') return n >= 3 && last >= 0x40 && last <= 0x7E;
    return true;
}

// Looks the pending sequence up; a full match becomes its key.
Match LookUp() {
    if (gDecoder.overflowed) return Match::None;
    bool prefix = false;
    for (int i = 0; i < gLearnedCount; ++i) {
        Match m = Compare(gLearned[i].bytes, gDecoder.sequence, gDecoder.length);
        if (m == Match::Full) {
            OutExtended(gLearned[i].scanCode);
            return m;
        }
        prefix = prefix || m == Match::Prefix;
    }
    for (const KeySequence& k : kBuiltInKeys) {
        Match m = Compare(k.bytes, gDecoder.sequence, gDecoder.length);
        if (m == Match::Full) {
            if (k.kind == KeyKind::Scan) OutExtended(k.code);
            else Out(k.code);
            return m;
        }
        prefix = prefix || m == Match::Prefix;
    }
    return prefix ? Match::Prefix : Match::None;
}

// Takes one byte after an ESC.
void TakeSequenceByte(std::uint8_t b, std::int64_t nowMs) {
    if (b < 0x20 || b >= 0x7F) {
        // No sequence carries these: the ESC was a key of its own (or an
        // Alt prefix), a longer start is dropped, and the byte is read anew.
        bool lone = gDecoder.length == 1;
        ResetSequence();
        if (lone && b >= 0x80) gDecoder.dropNextChar = true;
        else if (lone) Out(kEsc);
        TakeGroundByte(b, nowMs, false);
        return;
    }
    if (gDecoder.length < kKeySequenceMax) {
        gDecoder.sequence[gDecoder.length++] = static_cast<char>(b);
    } else {
        gDecoder.overflowed = true;
        gDecoder.sequence[kKeySequenceMax - 1] = static_cast<char>(b);
    }
    gDecoder.lastByteMs = nowMs;
    Match m = LookUp();
    if (m == Match::Full || (m == Match::None && SequenceComplete())) ResetSequence();
}

}  // namespace

void KeyDecoderReset() {
    ResetSequence();
    gDecoder.continuationsDue = 0;
    gDecoder.heldCount = 0;
    gDecoder.dropNextChar = false;
    gDecoder.afterCr = false;
}

void KeyDecoderSetUtf8(bool utf8) {
    gDecoder.utf8 = utf8;
    // A locale of 7-bit characters (C, POSIX) reads no byte from 128 up.
    std::mbstate_t state{};
    wchar_t wide = 0;
    char letter = static_cast<char>(0xE9);
    gDecoder.localeBytes = !utf8 && std::mbrtowc(&wide, &letter, 1, &state) == 1;
}

void KeyDecoderLearn(const char* sequence, std::uint8_t scanCode) {
    if (sequence == nullptr || sequence[0] != static_cast<char>(kEsc) || gLearnedCount == kLearnedMax) return;
    int n = 0;
    while (sequence[n] != '\0' && n <= kKeySequenceMax) ++n;
    if (n < 2 || n > kKeySequenceMax) return;
    LearnedKey& k = gLearned[gLearnedCount++];
    for (int i = 0; i <= n; ++i) k.bytes[i] = sequence[i];
    k.scanCode = scanCode;
}

void KeyDecoderForgetLearned() { gLearnedCount = 0; }

int KeyDecoderFeed(const char* bytes, int count, std::int64_t nowMs, std::uint8_t* keys) {
    gOut = keys;
    gOutCount = 0;
    for (int i = 0; i < count; ++i) {
        auto b = static_cast<std::uint8_t>(bytes[i]);
        bool afterCr = gDecoder.afterCr;
        gDecoder.afterCr = false;
        if (gDecoder.length > 0) {
            TakeSequenceByte(b, nowMs);
        } else {
            TakeGroundByte(b, nowMs, afterCr);
        }
    }
    gOut = nullptr;
    return gOutCount;
}

int KeyDecoderExpire(std::int64_t nowMs, std::uint8_t* keys) {
    std::int64_t due = KeyDecoderDueMs();
    if (due < 0 || nowMs < due) return 0;
    gOut = keys;
    gOutCount = 0;
    if (gDecoder.length > 0) {
        bool lone = gDecoder.length == 1;
        ResetSequence();
        if (lone) Out(kEsc);
    } else {
        ReleaseHeld();
    }
    gOut = nullptr;
    return gOutCount;
}

int KeyDecoderDelayMs(std::int64_t nowMs) {
    std::int64_t due = KeyDecoderDueMs();
    if (due < 0) return -1;
    std::int64_t left = due - nowMs;
    return left > 0 ? static_cast<int>(left) : 0;
}

std::int64_t KeyDecoderDueMs() {
    if (gDecoder.length > 0) return gDecoder.lastByteMs + kEscapeDelayMs;
    return HeldPending() ? gDecoder.heldMs + kEscapeDelayMs : -1;
}

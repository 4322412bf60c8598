// Turns the bytes a terminal sends into PC keys:
// characters of the PC character set, Enter 13, Backspace 8, Esc 27, and
// 0 then the scan code for function, cursor and editing keys.
#pragma once

#include <cstdint>

// How long a lone ESC waits for the rest of a sequence before it is the Esc key.
constexpr int kEscapeDelayMs = 25;
// The longest key sequence the decoder knows; longer ones are skipped unread.
constexpr int kKeySequenceMax = 15;

// Forgets a half-read sequence or character; learned sequences stay.
void KeyDecoderReset();
// Whether the locale is UTF-8 (the default). Bytes from 128 up are read as
// UTF-8 either way; in a locale that is not, a byte that is no part of a
// UTF-8 character is read as one of the locale's own set (when it has
// 8-bit characters, else it is no key), and so is the start of one that
// stays unfinished for the ESC delay in such a locale.
void KeyDecoderSetUtf8(bool utf8);
// Adds a sequence the current terminal sends for the key with 'scanCode';
// one that does not start with ESC, or is too long, is ignored.
void KeyDecoderLearn(const char* sequence, std::uint8_t scanCode);
// Forgets every learned sequence.
void KeyDecoderForgetLearned();
// Keys one byte can end in: an ESC that was a key of its own and the key
// after it, 0 and a scan code, or the bytes of a character that proved no
// UTF-8 (read by the locale) and the key after them.
constexpr int kKeysPerByteMax = 4;
// Decodes bytes that arrived at 'nowMs' into 'keys', which has room for
// kKeysPerByteMax keys per byte; the number of keys. A key without a
// character is 0 then its scan code, always both in one call.
int KeyDecoderFeed(const char* bytes, int count, std::int64_t nowMs, std::uint8_t* keys);
// Ends what is pending once its delay has run out at 'nowMs', into 'keys'
// (room for kKeysPerByteMax): a lone ESC is the Esc key; the start of a
// longer sequence is dropped; the start of a UTF-8 character in a locale
// that is not UTF-8 is read as the locale's characters. The number of keys.
int KeyDecoderExpire(std::int64_t nowMs, std::uint8_t* keys);
// Milliseconds from 'nowMs' until what is pending expires; -1 when
// nothing is pending.
int KeyDecoderDelayMs(std::int64_t nowMs);
// When the pending sequence expires, on the times the decoder is given; -1
// when nothing is pending.
std::int64_t KeyDecoderDueMs();

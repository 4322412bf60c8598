/*
 * Seeds the generator and writes its draws as one line, in a fixed order because each draw depends
 * on those before it.
 */
#include "support/random_draws.h"

#include <climits>

#include "base/helpers.h"
#include "door/random_numbers.h"

namespace {

// A number as unsigned decimal: IntToText would show the upper half negative.
void AppendUnsigned(String& line, std::uint32_t n) {
    // Ten digits hold the largest value, 4294967295. They are found lowest first and written out
    // backwards.
    char digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    while (count > 0) TextAppendChar(line, digits[--count]);
    TextAppendChar(line, ' ');
}

}  // namespace

String RandomDrawLine(std::uint32_t seed) {
    RandomSeed(seed);
    String line;
    for (int i = 0; i < 3; ++i) AppendUnsigned(line, RandomNext());
    for (int i = 0; i < 10; ++i) TextAppend(line, IntToText(RandomBetween(1, 6)));
    TextAppendChar(line, ' ');
    TextAppend(line, IntToText(RandomBetween(INT32_MIN, INT32_MAX)));
    return line;
}

// The kit's own line reading, the same on every platform: the first part of
// a line is kept, the rest of a longer one skipped.
#include "platform/files.h"

String TextFileReadLine(TextFile& file) {
    String line;
    String rest;
    if (!TextFileReadPart(file, line))
        while (!TextFileReadPart(file, rest)) {
        }
    return line;
}

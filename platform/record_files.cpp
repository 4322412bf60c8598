// Fixed records in a byte file, on the seek of either build.
#include "platform/files.h"

#include <climits>

namespace {

// The record's place, or -1 when it cannot be one (a negative index or
// size, or a place beyond 32 bits).
std::int32_t RecordPlace(std::int32_t index, int size) {
    if (index < 0 || size <= 0 || index > INT32_MAX / size) return -1;
    return index * size;
}

}  // namespace

bool FileReadRecord(ByteFile& file, std::int32_t index, char* bytes, int size) {
    std::int32_t place = RecordPlace(index, size);
    if (place < 0 || FileSeek(file, place, kFromStart) != place) return false;
    int got = 0;
    while (got < size) {
        int n = FileRead(file, bytes + got, size - got);
        if (n <= 0) return false;
        got += n;
    }
    return true;
}

bool FileWriteRecord(ByteFile& file, std::int32_t index, const char* bytes, int size) {
    std::int32_t place = RecordPlace(index, size);
    std::int32_t length = FileSize(file);
    if (place < 0 || length < 0 || place > length) return false;
    return FileSeek(file, place, kFromStart) == place && FileWrite(file, bytes, size);
}

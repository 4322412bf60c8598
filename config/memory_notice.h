// What the start-up says when a file it reads does not fit in the heap: the
// file, and the bytes its records still needed, on the local screen at once
// and in the door's log once the start-up knows it (DoorLogMemoryNotices).
// A file cut short is never passed over in silence.
#pragma once

#include <cstddef>

#include "base/text.h"

// Forgets the notices given (start-up, tests).
void MemoryNoticeReset();
// Says that the file did not fit: 'missing' bytes of its records were not
// stored. The line is "Not enough memory to read NAME: it needs N bytes more".
void MemoryNoticeSay(const String& file, std::size_t missing);
// How many notices were given, each of them, and shows each again (after a
// clear).
int MemoryNoticeCount();
String MemoryNotice(int index);
void MemoryNoticeRepeat();

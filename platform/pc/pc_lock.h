// The one lock of the emulated PC's chips: every register access and every
// line-side transfer holds it, so the chips are always seen whole.
#pragma once

#include <mutex>

std::mutex& PcLock();

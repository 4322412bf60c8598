// The chips belong to the door's thread, the PC's only processor, and no
// lock guards their registers. Stepped tests that reach into the chips'
// line side by hand hold this one, which nothing else takes.
#pragma once

#include <mutex>

std::mutex& PcLock();

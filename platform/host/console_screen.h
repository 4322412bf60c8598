// The host console's screen: the cells the console rules write, which the
// terminal draws and the tests read.
#pragma once

#include <cstdint>

#include "platform/console.h"
#include "platform/console_cells.h"

// The window, the cursor and the colours are the frame the shared console
// rules keep; attribute bytes as ConsoleAttr makes them.
struct ConsoleModel : ConsoleFrame {
    std::uint8_t chars[kScreenRows][kScreenColumns];
    std::uint8_t attrs[kScreenRows][kScreenColumns];
    bool dirty;          // changed since the last drawing
    long bells;          // bells sounded, for tests
};

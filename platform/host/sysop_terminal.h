// The sysop's real terminal, in three parts: the drawing of the console
// model, the keys read from it, and the signal-safe restore.
#pragma once

#include "platform/host/terminal_draw.h"
#include "platform/host/terminal_input.h"
#include "platform/host/terminal_restore.h"

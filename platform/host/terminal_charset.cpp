/*
 * Decides by name alone whether a terminal gets UTF-8, comparing its type with a table of
 * prefixes.
 */
#include "platform/host/terminal_charset.h"

#include <strings.h>

#include <cstring>

namespace {

// Names that start so are of the VT family ("xterm-256color", "screen.xterm").
constexpr const char* kVtFamily[] = {"xterm",   "linux", "screen",    "tmux",  "vt",   "rxvt",    "urxvt",
                                     "konsole", "gnome", "alacritty", "kitty", "foot", "wezterm", "putty",
                                     "iterm",   "st-"};

}  // namespace

bool TerminalSpeaksUtf8(const char* type) {
    if (type == nullptr) return false;
    // Compared whole, since "st" as a table prefix would also accept names like "standard";
    // "st-256color" matches through "st-".
    if (strcasecmp(type, "st") == 0) return true;
    for (const char* family : kVtFamily)
        if (strncasecmp(type, family, std::strlen(family)) == 0) return true;
    return false;
}

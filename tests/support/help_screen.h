// The test door's help screen as the sysop must see it (trailing blanks do
// not show on a screen and are left out).
#pragma once

constexpr int kHelpScreenLines = 16;
extern const char* const kHelpScreen[kHelpScreenLines];

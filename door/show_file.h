// Shows a text or ANSI file to the caller and the local screen alike.
#pragma once

#include "base/text.h"

// Sends NAME.ANS to a caller in ANSI mode, else (or when it is missing)
// NAME.ASC, then NAME.TXT, as its bytes stand, lines of any length whole,
// up to a Ctrl-Z (so a SAUCE record is never shown). With 'morePrompts' it
// stops every screenful of 24 rows (23 of the file's, then the prompt) for
// "More: [C]ontinue, [S]top, [N]on-stop? "; C, Enter or space go on, S
// stops, N goes on without stopping again. The prompt is wiped after it.
// False when none of the files is there.
bool ShowFile(const String& name, bool morePrompts);

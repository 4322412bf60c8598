// The file services and the date checked the same way on both builds: the
// Linux suite runs the checks in a scratch folder, FILES.COM on DOSBox's
// PC; each writes "name=0|1" lines (CR LF) into the file 'resultName'.
#pragma once

#include "base/text.h"

// False when the result file could not be made.
bool RunFileChecks(const String& resultName);
// What a run where every check holds writes.
extern const char* const kFileChecksPassed;

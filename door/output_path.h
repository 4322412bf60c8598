// The one output path to the caller and the local screen, which Print and
// the ANSI commands take.
#pragma once

#include "base/text.h"

void OutputString(const String& text);

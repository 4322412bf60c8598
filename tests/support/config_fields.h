// What the configuration readers leave in the door state, as lines of text,
// built from kit code alone so that the Linux suite and a DOS program print
// them alike.
#pragma once

#include "base/text.h"

// Reads DOOR.CTL and then the drop file of 'bbsType' for node 1, from the
// current directory.
void ConfigFieldsLoad(const char* bbsType);

constexpr int kConfigFieldCount = 32;
// Field 'index' (0-based) as "Name=value".
String ConfigFieldLine(int index);

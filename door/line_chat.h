// The line chat: sysop and caller type on one running text, each side in a
// colour of its own, with word wrap near the right edge.
#pragma once

// Runs until ESC from either side; returns at once when a chat already runs.
void LineChat();

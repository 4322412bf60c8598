// Start-up of the DOS platform's parts, run by PlatformStart.
#pragma once

// Takes the window, colours and cursor where DOS left them.
void DosConsoleStart();
// Gives the heap the memory between the program's end and its stack.
void DosHeapStart();

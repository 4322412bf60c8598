// Start-up of the DOS platform's parts, run by PlatformStart.
#pragma once

#include <cstdint>

// Takes the window, colours and cursor where DOS left them.
void DosConsoleStart();
// Gives the heap the memory between the program's end and its stack.
void DosHeapStart();
// Points a vector straight at an entry of start.S that ends in IRET itself.
void DosPointVector(std::uint8_t number, void (*entry)());

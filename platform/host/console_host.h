// The host console as the door and the tests meet it: the model, the key
// queue, and the backend that starts, draws and puts the terminal back.
#pragma once

#include "platform/host/console_model.h"
#include "platform/host/key_queue.h"
#include "platform/host/terminal_input.h"

// Opens the terminal (or stays headless, as the setting and the descriptors
// decide) and resets the model.
void ConsoleHostStart();
// The same at program start, with the terminal (or the headless backend)
// held unopened until ConsoleHostOpenHeld: the door's line may yet put its
// caller on stdin and stdout.
void ConsoleHostStartHeld();
// The door's line is known, or the console is needed now (a drawing, a key,
// a wait, the end): a held backend opens, once.
void ConsoleHostOpenHeld();
bool ConsoleHostIsTerminal();
// A caller took stdin and stdout after the console opened: the console
// gives them up and stays headless with no local keys.
void ConsoleHostLeaveStdio();
// Puts the terminal back as it was, the last picture left on it; safe to
// call twice.
void ConsoleHostRestore();
// Takes in whatever local input is there, without waiting.
void ConsoleHostPollInput();
// A time slice given up: the screen drawn (at most once a frame; a sleep
// ends when a held drawing is due), and after the idle wait's sleep, if it
// slept, the local input taken in.
void ConsoleHostRelease();

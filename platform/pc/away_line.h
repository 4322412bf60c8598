// The carrier of a door that stays away from its line: the line thread,
// which moves the line while it holds the line owner lock, signals the door
// when an interrupt waits for it, and lets go at the door's next look (the
// rule of who moves the line is at the top of bus.cpp).
#pragma once

#include <pthread.h>

#include <csignal>
#include <mutex>

// Held by whoever moves the line.
extern std::mutex gLineOwner;

// The signal of the door's interrupt tick (nothing else here uses it), and
// how often it comes while the door is away from the idle wait; the line
// thread signals the door as late after an event as the tick would.
constexpr int kBusInterruptSignal = SIGURG;
constexpr int kBusInterruptDelayMs = 2;

// The door made no look for a whole tick: the line thread moves the line
// from now on and signals 'door' when an interrupt waits for it. False when
// it already does. Async-signal-safe (the tick's handler calls it).
bool AwayLineTakeOver(pthread_t door);
// Work for a line thread that moves the line (bytes to send, room, DTR/RTS
// or speed, news from an endpoint): it is woken if it sleeps.
void NoteServingWork();
// The door wanted the line while the line thread moved it: it hands the
// line back at once.
void NoteLookRefused();

// The line thread, started once the line runs and stopped (joined) when
// the door's last bytes went out. It blocks every signal but faults.
void AwayLineStart();
void AwayLineStop();

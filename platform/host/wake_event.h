// A wake for a thread that sleeps in poll: an eventfd another thread or a
// signal handler writes, and the sleeper reads empty after it fired.
#pragma once

// A fresh event, non-blocking and closed on exec; -1 when none could be made.
int WakeEventMake();
// Makes 'fd' readable (nothing for -1). Thread- and async-signal-safe.
void WakeEventSignal(int fd);
// Reads 'fd' empty after poll found it readable.
void WakeEventDrain(int fd);

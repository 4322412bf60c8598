// The endpoints' news for whoever moves the lines.
#pragma once

// What an endpoint calls when something changed that none of its
// descriptors shows (a modem line seen by a thread of its own, a SIGHUP):
// whoever moves the lines looks again soon (a sleeping wait is woken).
// Thread- and async-signal-safe.
void EndpointsWake();
// Whoever moves the lines hands its wake over as they start ('wake'
// thread- and async-signal-safe; nullptr: nobody to tell).
void EndpointsSetWake(void (*wake)());

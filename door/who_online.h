// Who is in this door now, across the nodes of a BBS: one fixed record a node
// in WHOSIN.DAT in the door's folder, a text file of 100-byte lines that
// both builds read and write alike, kept under the file's lock. A node's
// record goes on every way out of the door; one left by a door that never
// got there (a crash, a power cut) is found stale and dropped: on Linux when
// its process is gone, on either build when it was not kept fresh for five
// minutes (every key wait keeps it fresh once a minute).
#pragma once

#include <cstdint>

#include "base/text.h"

constexpr int kWhoSlots = 64;
constexpr int kWhoNameMax = 30;
constexpr int kWhoActivityMax = 39;

struct WhoEntry {
    std::uint16_t node = 0;
    Text<kWhoNameMax> name;          // the caller's name
    Text<kWhoActivityMax> activity;  // what the door says the caller is doing
};

// Enters this node (after DoorStartSequence) with the caller's name and
// 'activity', in place of an entry this node left before; false when the
// file could not be had or every slot is taken.
bool WhoEnter(const String& activity);
// What the caller is doing now, for every node to see.
void WhoSetActivity(const String& activity);
// The nodes in the door now, this one among them, into 'entries' (at most
// 'room'), lowest node first; the number of them. Stale entries go.
int WhoList(WhoEntry* entries, int room);
// Takes this node out of the list (the door's end does it by itself).
void WhoLeave();
// Forgets this node's entry and the choices made, leaving the files alone
// (the world reset of the suite).
void WhoReset();

// Messages between the nodes in this door: each node's inbox is
// MSG<node>.DAT in the door's folder, one line a message.
struct WhoMessage {
    std::uint16_t node = 0;  // the sender
    Text<kWhoNameMax> name;  // the sender's caller
    Text<200> text;
};
// Sends 'text' (its first 200 characters) to 'node', or with node 0 to
// every other node in the door; false when it reached no one.
bool WhoSend(std::uint16_t node, const String& text);
// The oldest message waiting for this node, taken out of its inbox; false
// when none waits.
bool WhoReceive(WhoMessage& message);
// With 'shown' (as at start) every key wait shows a message that came as a
// line of its own, "Message from node 2, Jane Doe: text"; without it the
// messages wait for WhoReceive.
void WhoShowMessages(bool shown);

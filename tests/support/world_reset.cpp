/*
 * Puts the process's global state back to its start values by one reset after another, with no
 * result to check. The order is the contract: whatever holds pointers or runs a thread lets go
 * before the memory and state beneath it, so a further reset belongs where its dependencies still
 * stand.
 */
#include "support/world_reset.h"

#include "comm/comm.h"
#include "config/command_line_record.h"
#include "config/control_file.h"
#include "config/drop_definitions.h"
#include "config/drop_file.h"
#include "config/memory_notice.h"
#include "door/door_clock.h"
#include "door/door_state.h"
#include "door/key_input.h"
#include "door/paging.h"
#include "door/random_numbers.h"
#include "door/who_online.h"
#include "platform/host/clock.h"
#include "platform/host/console_host.h"
#include "platform/host/heap.h"
#include "platform/host/idle.h"
#include "platform/host/key_decoder.h"
#include "platform/multitasker.h"
#include "platform/pc/dos_services.h"
#include "support/pc_power.h"
#include "terminal/local_ansi.h"

void WorldReset() {
    PcPowerOff();
    CtlReset();
    DefReset();
    DropReset();
    MemoryNoticeReset();
    CommandLineReset();
    HeapReset(kDefaultHeapBytes);
    // Assigning a whole new record, not field by field, also takes in fields added to it later.
    DoorState = DoorStateRecord{};
    StatusLineForget();
    // The author's modules: the kit's idle limit, a fresh paging run, no
    // node in the door, the generator unseeded.
    DoorSetIdleLimit(-1);
    PageStart();
    WhoReset();
    RandomSeed(0);
    CommStartup();
    ConsoleModelReset();
    KeyDecoderForgetLearned();
    KeyDecoderSetUtf8(true);
    TerminalReadInputFrom(-1);
    AnsiReset();
    DosSetHost(DosHost::kDos);
    DosResetReleases();
    MultitaskerKind = kPlainDos;
    ClockSetRate(1.0);
    ClockRelease();
    HostIdleStart();
}

// A fresh world for every test: each module of the kit, of the host
// platform and of the emulated PC back as the program starts, always in
// one order, each step before what it depends on:
//   1. the emulated PC switched off (PcPowerOff): the bus thread stopped
//      first, so nothing moves while the rest is reset; the ports given
//      back while their buffers still stand; the FOSSIL driver, the
//      endpoints, the chips and the UART driver's tables;
//   2. the stores (control file, drop definitions, drop file, command
//      line), forgotten before the heap they point into goes;
//   3. the heap, at its default size;
//   4. the door state zeroed, the author's modules (idle limit, paging, who
//      is in the door, the random generator), and the comm layer's
//      switches and the kept local keys;
//   5. the local side: the console's blank screen and key queue, the key
//      decoder (nothing half-read, nothing learned, UTF-8), no local input
//      descriptor, the ANSI emulator;
//   6. the host's answers: plain DOS, no releases counted;
//   7. the clock, running at real time;
//   8. the idle wait's wake event.
// A fixture calls it in SetUp (and TearDown, where it leaves a world
// behind), then adds only what it sets up itself.
#pragma once

void WorldReset();

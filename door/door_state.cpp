#include "door/door_state.h"

// Zero, empty and off at program start; the start-up places the defaults.
DoorStateRecord DoorState{};

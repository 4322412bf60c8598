// The one record of the door run.
#pragma once

#include <cstdint>

#include "base/text.h"

enum GraphicsModes : std::uint8_t {
    kAsciiGraphics = 1,
    kAnsiGraphics = 2,
    kRipGraphics = 4,
    kMaxGraphics = 5,
};

struct DoorStateRecord {
    // Caller and BBS
    Text<30> DoorName;
    Text<30> UserFirstName;
    Text<30> UserLastName;
    Text<30> CityState;
    std::uint16_t AccessLevel;
    Text<30> SysopFirst;
    Text<30> SysopLast;
    Text<30> BBSName;
    std::uint16_t Node;

    // Files and drop-file type
    Text<13> ControlFile;
    Text<60> DropFile;
    Text<13> BBSType;

    // Connection
    bool LocalMode;
    std::uint8_t ComPort;    // 1 to 4, 0 = none
    std::int16_t Irq;        // 0 = the port's standard line
    std::int32_t LockedBaud; // 0 = none
    std::int32_t BaudRate;   // connect speed, 0 = local
    Text<4> Port;
    bool Fossil;
    bool UseFossil;

    // Display
    std::uint8_t GraphicsMode;
    std::uint8_t CurrentFore;  // 0-31, 16-31 blinking
    std::uint8_t CurrentBack;  // 0-7
    std::uint8_t StatusMode;   // 0 caller line, 1 sysop-key help

    // Time
    std::uint16_t MinutesLeft;
    std::int16_t TimeAdjust;
    std::int16_t TimeFloor;
    std::uint16_t MaxTime;
    std::uint16_t StartHour;
    std::uint16_t StartMinute;
    std::uint16_t StartSecond;

    // Input and chat
    bool RemoteKey;
    bool ChatActive;
};

extern DoorStateRecord DoorState;

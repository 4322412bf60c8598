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
    std::uint16_t AccessLevel;  // the caller's security level
    // The rest of the caller's record, as far as the drop file carries it
    // (empty or 0 where it does not): see DROP.INI.
    Text<30> Alias;         // the caller's handle
    Text<20> HomePhone;
    Text<20> DataPhone;     // the business or data phone
    Text<10> LastCall;      // the date of the last call, as written (MM/DD/YY)
    Text<10> BirthDate;     // as written (MM/DD/YY)
    std::uint8_t PageLength;  // the caller's screen rows
    bool ExpertMode;
    std::int32_t TimesOn;     // calls so far
    std::int32_t UserNumber;  // the caller's record in the BBS's user file
    std::int32_t Uploads;
    std::int32_t Downloads;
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

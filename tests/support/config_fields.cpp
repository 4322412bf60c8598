/*
 * Fills the shared DoorState from a control file and a drop file, then gives its fields back one
 * by one as "Name=value" text. ConfigFieldsLoad must run first, as ConfigFieldLine reads whatever
 * DoorState holds at the time of the call.
 */
#include "support/config_fields.h"

#include "base/helpers.h"
#include "config/control_file.h"
#include "config/drop_file.h"
#include "door/door_state.h"

void ConfigFieldsLoad(const char* bbsType) {
    ReadControlSettings(MakeText("DOOR.CTL"));
    // Set after the control file is read, so the caller's type and node 1 replace anything it left
    // in these two fields, and before the drop file is loaded.
    TextAssign(DoorState.BBSType, bbsType);
    DoorState.Node = 1;
    LoadDropFile();
}

namespace {

template <int N>
String Line(const char* name, const Text<N>& value) {
    String line = TextJoin(name, "=");
    TextAppend(line, value);
    return line;
}

// Turns the number into text first, so a node of 1 gives "Node=1".
String Line(const char* name, std::int32_t value) { return Line(name, IntToText(value)); }

}  // namespace

// The indexes run from 0 to 31 without a gap, and any other gives an empty string. A field's line
// has at least its name and "=", so a caller can count up from 0 and stop at the first empty one;
// a new field should take the next number.
String ConfigFieldLine(int index) {
    const DoorStateRecord& s = DoorState;
    switch (index) {
        case 0: return Line("DoorName", s.DoorName);
        case 1: return Line("UserFirstName", s.UserFirstName);
        case 2: return Line("UserLastName", s.UserLastName);
        case 3: return Line("CityState", s.CityState);
        case 4: return Line("AccessLevel", s.AccessLevel);
        case 5: return Line("SysopFirst", s.SysopFirst);
        case 6: return Line("SysopLast", s.SysopLast);
        case 7: return Line("BBSName", s.BBSName);
        case 8: return Line("Node", s.Node);
        case 9: return Line("DropFile", s.DropFile);
        case 10: return Line("BBSType", s.BBSType);
        case 11: return Line("LocalMode", s.LocalMode);
        case 12: return Line("ComPort", s.ComPort);
        case 13: return Line("Irq", s.Irq);
        case 14: return Line("LockedBaud", s.LockedBaud);
        case 15: return Line("BaudRate", s.BaudRate);
        case 16: return Line("Fossil", s.Fossil);
        case 17: return Line("GraphicsMode", s.GraphicsMode);
        case 18: return Line("MinutesLeft", s.MinutesLeft);
        case 19: return Line("MaxTime", s.MaxTime);
        case 20: return Line("TimeFloor", s.TimeFloor);
        case 21: return Line("Alias", s.Alias);
        case 22: return Line("HomePhone", s.HomePhone);
        case 23: return Line("DataPhone", s.DataPhone);
        case 24: return Line("LastCall", s.LastCall);
        case 25: return Line("BirthDate", s.BirthDate);
        case 26: return Line("PageLength", s.PageLength);
        case 27: return Line("ExpertMode", s.ExpertMode);
        case 28: return Line("TimesOn", s.TimesOn);
        case 29: return Line("UserNumber", s.UserNumber);
        case 30: return Line("Uploads", s.Uploads);
        case 31: return Line("Downloads", s.Downloads);
        default: return String();
    }
}

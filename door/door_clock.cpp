#include "door/door_clock.h"

#include "base/colors.h"
#include "base/helpers.h"
#include "door/door_state.h"
#include "door/exits.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/multitasker.h"

namespace {

// The status line is the screen's last row; the door's window the rows above it.
constexpr int kStatusRow = kScreenRows;
constexpr int kDoorWindowRows = kScreenRows - 1;
constexpr int kCountdownColumn = 74;
constexpr int kCountdownWidth = 6;
constexpr char kBar = static_cast<char>(179);

// The countdown on row 25 changes with the clock's second: the elapsed
// seconds (plus one) it was drawn at, so that a wait for a key redraws the
// row only when it has moved on; 0 while none is shown.
std::uint8_t gShownSecond = 0;

Elapsed ElapsedSinceStart() {
    ClockTime now = ClockNow();
    return ElapsedTime(now.hour, now.minute, now.second, DoorState.StartHour, DoorState.StartMinute,
                       DoorState.StartSecond);
}

void ShowCallerLine() {
    ConsoleGoto(1, kStatusRow);
    ConsoleClearEol();
    String name = TextJoin(DoorState.UserFirstName, " ");
    TextAppend(name, DoorState.UserLastName);
    ConsoleWrite(name);

    String node = MakeText(" Node: ");
    TextAppend(node, IntToText(DoorState.Node));
    TextAppend(node, " (");
    TextAppend(node, IntToText(DoorState.BaudRate));
    TextAppend(node, ")");
    // The node part starts at 50 - node.length / 2, and the door's name grows leftward from there.
    // With " Node: 1 (2400)", 15 characters, and a name of 10, the column is 50 - 7 - 10 = 33.
    int column = 50 - node.length / 2 - DoorState.DoorName.length;
    ConsoleGoto(column, kStatusRow);
    ConsoleWrite(TextJoin(DoorState.DoorName, node));
}

}  // namespace

// From 23:50:00 to 00:05:10 the hour 0 becomes 24, the difference is 910 seconds, and the result
// is 0 hours, 15 minutes, 10 seconds.
Elapsed ElapsedTime(std::int32_t hour, std::int32_t minute, std::int32_t second, std::int32_t startHour,
                    std::int32_t startMinute, std::int32_t startSecond) {
    if (hour < startHour) hour += 24;  // past midnight
    std::int32_t d = (hour * 3600 + minute * 60 + second) - (startHour * 3600 + startMinute * 60 + startSecond);
    Elapsed e{};
    e.hours = d >= 3600 ? d / 3600 : 0;
    d -= (d / 3600) * 3600;
    e.minutes = d >= 60 ? d / 60 : 0;
    d -= (d / 60) * 60;
    e.seconds = d;
    return e;
}

// Elapsed seconds are dropped, so a minute counts once it is complete; the result can go below
// zero. GetKey polls this while it waits, hence the time slice.
std::int32_t MinutesRemaining() {
    Elapsed e = ElapsedSinceStart();
    std::int32_t result = DoorState.MinutesLeft + DoorState.TimeAdjust - (e.hours * 60 + e.minutes);
    GiveUpTimeSlice();
    return result;
}

std::int32_t DoorSecondsElapsed() {
    Elapsed e = ElapsedSinceStart();
    return e.hours * 3600 + e.minutes * 60 + e.seconds;
}

std::int32_t SecondsRemaining() {
    std::int32_t result = (DoorState.MinutesLeft + DoorState.TimeAdjust) * 60 - DoorSecondsElapsed();
    GiveUpTimeSlice();
    return result;
}

void DoorSetTimeLimit(std::int32_t minutes) {
    std::int32_t cut = MinutesRemaining() - (minutes < 0 ? 0 : minutes);
    if (cut <= 0) return;
    std::int32_t adjusted = DoorState.TimeAdjust - cut;
    DoorState.TimeAdjust = static_cast<std::int16_t>(adjusted < -32768 ? -32768 : adjusted);
}

// Row 25 as the sysop-key help: each key's text, then the PC's vertical bar.
void ShowSysopKeyHelp() {
    static constexpr const char* kKeys[] = {" F2=Chat ", " F3=Chat Window ", " F7=+5Min ", " F8=-5Min ", " F10=Eject"};
    ConsoleGoto(1, kStatusRow);
    ConsoleClearEol();
    String help;
    for (const char* key : kKeys) {
        TextAppend(help, key);
        TextAppendChar(help, kBar);
    }
    ConsoleWrite(help);
}

namespace {

// Row 25 and the time-limit test; a wait for a key redraws only the
// countdown ('wholeRow' off), which goes out in one drawing.
void DrawStatusLine(bool wholeRow) {
    Elapsed e = ElapsedSinceStart();
    // In a wait: nothing before the first update, nor within the same second.
    if (!wholeRow && (gShownSecond == 0 || e.seconds + 1 == gShownSecond)) return;
    int column = ConsoleColumn();
    int row = ConsoleRow();
    ConsoleSetWindow(1, 1, kScreenColumns, kScreenRows);
    ConsoleSetFore(kWhite);
    ConsoleSetBack(kBlue);
    if (wholeRow && DoorState.StatusMode == 0) {
        ShowCallerLine();
    } else if (wholeRow && DoorState.StatusMode == 1) {
        ShowSysopKeyHelp();
    }
    std::int32_t minutes = DoorState.MinutesLeft - 1 + DoorState.TimeAdjust - (e.hours * 60 + e.minutes);

    // The countdown alone takes the remaining minutes from the same reading
    // of the clock (its minute figure is one less): the time slice that
    // MinutesRemaining gives up would show the row half drawn, the cursor in
    // the corner, a second drawing a second for a waiting door.
    if ((wholeRow ? MinutesRemaining() : minutes + 1) < DoorState.TimeFloor) {
        TimeLimitExceeded();
    }

    gShownSecond = static_cast<std::uint8_t>(e.seconds + 1);
    std::int32_t seconds = 60 - e.seconds;
    ConsoleGoto(kCountdownColumn, kStatusRow);
    ConsoleClearEol();
    ConsoleGoto(kCountdownColumn, kStatusRow);
    String countdown = TextJoin(IntToText(minutes), ":");
    if (seconds < 10) TextAppendChar(countdown, '0');
    TextAppend(countdown, IntToText(seconds));
    // Writing column 80 of row 25 would scroll the whole screen, so a figure
    // wider than columns 74 to 79 is cut there.
    if (countdown.length > kCountdownWidth) countdown.length = kCountdownWidth;
    ConsoleWrite(countdown);

    ConsoleSetFore(DoorState.CurrentFore);
    ConsoleSetBack(DoorState.CurrentBack);
    ConsoleSetWindow(1, 1, kScreenColumns, kDoorWindowRows);
    ConsoleGoto(column, row);
}

}  // namespace

void UpdateStatusLine() { DrawStatusLine(true); }

void UpdateStatusLineWhenDue() { DrawStatusLine(false); }

void StatusLineForget() { gShownSecond = 0; }

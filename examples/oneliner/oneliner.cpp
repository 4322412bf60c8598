// The one-liner wall: callers leave one line each for the next ones to read.
// It shows the BBS's and the caller's names and the time left, the last ten
// lines with their writers and dates, and a hot-key menu. Several nodes may
// add at the same moment: each line goes to ONELINER.DAT in one write under
// the file's lock, so the wall only ever holds whole lines. Every visit ends
// with a line in the door's log (LogFile in DOOR.CTL), whatever ends it.
#include "base/colors.h"
#include "base/helpers.h"
#include "door/ansi_commands.h"
#include "door/date_time.h"
#include "door/door_clock.h"
#include "door/door_end.h"
#include "door/door_log.h"
#include "door/door_state.h"
#include "door/line_input.h"
#include "door/output.h"
#include "door/pipe_codes.h"
#include "door/prompts.h"
#include "door/show_file.h"
#include "door/startup.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/program.h"

namespace {

constexpr const char* kWallFile = "ONELINER.DAT";
constexpr int kShown = 10;
constexpr int kLineMax = 60;
constexpr int kLockWaitMs = 5000;
constexpr char kField = '\t';  // a caller cannot type it
// A stored line: the date, a TAB, a name of at most 61, a TAB, the text.
constexpr int kStoredMax = 10 + 1 + 61 + 1 + kLineMax;

// The last kShown stored lines (date, name and text), in a ring.
struct Wall {
    Text<kStoredMax> lines[kShown];
    int count = 0;
    int next = 0;  // the slot the next line takes: the oldest once the ring is full
};

int gAdded = 0;

void ReadWall(Wall& wall) {
    // The shared lock keeps a line that another node is writing out of the
    // reading; without it the wall is read all the same.
    ByteFile guard;
    bool guarded = FileOpen(guard, MakeText(kWallFile), kFileRead) && FileLock(guard, kLockWaitMs);
    TextFile file;
    if (TextFileOpen(file, MakeText(kWallFile))) {
        while (!TextFileEnd(file)) {
            String line = TextFileReadLine(file);
            if (TextFind(line, kField) < 0) continue;  // not a line of the wall
            TextClear(wall.lines[wall.next]);
            TextAppend(wall.lines[wall.next], line);
            wall.next = (wall.next + 1) % kShown;
            if (wall.count < kShown) ++wall.count;
        }
        TextFileClose(file);
    }
    if (guarded) FileUnlock(guard);
    FileClose(guard);
}

// Characters 'from' to 'to' of a stored line, in 'color', padded to 'width'.
void ShowField(const Text<kStoredMax>& line, int from, int to, int color, int width) {
    SetForeground(color);
    Print(PadRight(MakeText(line.chars + from, to - from), width, ' '));
}

// One stored line as the wall shows it: date, name in 20 columns, text.
void ShowLine(const Text<kStoredMax>& line) {
    int first = TextFind(line, kField);
    int second = first + 1;
    while (second < line.length && line.chars[second] != kField) ++second;
    if (second >= line.length) return;
    ShowField(line, 0, first, kDarkGray, 11);
    ShowField(line, first + 1, second, kLightCyan, 21);
    // Shown as typed: a caller's '|' codes are no colours of the wall's.
    ShowField(line, second + 1, line.length, kLightGray, 0);
    PrintLn("");
}

String CallerName() {
    String name = MakeText(DoorState.UserFirstName.chars, DoorState.UserFirstName.length);
    if (DoorState.UserLastName.length > 0) {
        TextAppendChar(name, ' ');
        TextAppend(name, DoorState.UserLastName);
    }
    return name;
}

void DrawTitle() {
    ClearHome();
    PrintPipe("|09--|11 The One-Liner Wall |09--|07 at |15");
    Print(DoorState.BBSName);
    PrintPipe("\r\n|07Welcome, |14");
    Print(CallerName());
    PrintPipe("|07.  Time left: |15");
    Print(IntToText(MinutesRemaining()));
    PrintPipe("|07 min.\r\n\r\n");
}

void DrawWall() {
    Wall wall;
    ReadWall(wall);
    DrawTitle();
    if (wall.count == 0) PrintPipeLn("|08  The wall is empty: be the first to write on it.");
    for (int i = 0; i < wall.count; ++i) ShowLine(wall.lines[(wall.next - wall.count + i + kShown) % kShown]);
    PrintLn("");
    PrintPipe("|15[A]|07dd a line   |15[V]|07iew the news   |15[Q]|07uit: ");
}

// Saves one line for every node to see; false when the wall stayed busy.
bool SaveLine(const String& text) {
    String line = MakeText(DateText(ClockToday()).chars, 10);
    TextAppendChar(line, kField);
    TextAppend(line, CallerName());
    TextAppendChar(line, kField);
    TextAppend(line, text);
    TextAppend(line, "\r\n");
    ByteFile file;
    if (!FileOpen(file, MakeText(kWallFile), kFileAppend)) return false;
    bool saved = FileLock(file, kLockWaitMs) && FileWriteText(file, line);
    FileUnlock(file);
    FileClose(file);
    return saved;
}

void AddLine() {
    PrintPipe("|07Your line: |15");
    String text = InputLine(kLineMax);
    if (text.length == 0) return;
    if (SaveLine(text)) {
        ++gAdded;
        return;
    }
    PrintPipeLn("|12The wall is busy or cannot be written; your line was not saved.");
    PressAnyKey();
}

void ViewNews() {
    ClearHome();
    if (!ShowFile(MakeText("NEWS"), true)) PrintLn("No news today.");
    SetColors(7, 0);
    PrintLn("");
    PressAnyKey();
}

constexpr const char* kEndWords[] = {"quit", "hung up", "idle", "out of time", "ejected", "ended by the system"};

// The door's end procedure: one log line for the visit, whatever ended it.
void LogVisit() {
    std::uint8_t reason = DoorEndReason();
    String line = CallerName();
    TextAppend(line, " left the wall (");
    TextAppend(line, kEndWords[reason <= kEndSignal ? reason : std::uint8_t{kEndSignal}]);
    TextAppend(line, "), lines added: ");
    TextAppend(line, IntToText(gAdded));
    DoorLog(line);
}

}  // namespace

int main(int argc, char** argv) {
    PlatformStart(argc, argv);
    DoorSetName("One-Liner Wall");
    DoorStartSequence();
    DoorSetEndProc(LogVisit);
    for (;;) {
        DrawWall();
        char key = HotKey("AVQ");
        if (key == 'A') AddLine();
        if (key == 'V') ViewNews();
        if (key == 'Q') break;
    }
    PrintPipeLn("|07Thanks for writing on the wall!");
    DoorEnd();
}

// The one-liner wall: callers leave one line each for the next ones to read.
// It shows the BBS's and the caller's names and the time left, the last ten
// lines with their writers and dates, and a hot-key menu. Several nodes may
// add at the same moment: each line goes to ONELINER.DAT in one write under
// the file's lock, so the wall only ever holds whole lines. Every visit ends
// with a line in the door's log (LogFile in DOOR.CTL), whatever ends it.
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

// One line of the wall as ONELINER.DAT holds it: date, name, text.
struct OneLiner {
    Text<10> date;
    Text<30> name;
    Text<kLineMax> text;
};

// The last kShown lines, oldest first.
struct Wall {
    OneLiner lines[kShown];
    int count = 0;
};

int gAdded = 0;

// The fields of a stored line; false for a line that is not one.
bool ParseLine(const String& line, OneLiner& out) {
    int first = TextFind(line, kField);
    if (first < 0) return false;
    String rest = TextSlice(line, first + 1);
    int second = TextFind(rest, kField);
    if (second < 0) return false;
    TextAssign(out.date, TextSlice(line, 0, first));
    TextAssign(out.name, TextSlice(rest, 0, second));
    TextAssign(out.text, TextSlice(rest, second + 1));
    return true;
}

void ReadWall(Wall& wall) {
    wall.count = 0;
    // The shared lock keeps a line that another node is writing out of the
    // reading; without it the wall is read all the same.
    ByteFile guard;
    bool guarded = FileOpen(guard, MakeText(kWallFile), kFileRead) && FileLock(guard, kLockWaitMs);
    TextFile file;
    if (TextFileOpen(file, MakeText(kWallFile))) {
        int next = 0;
        while (!TextFileEnd(file)) {
            OneLiner entry;
            if (!ParseLine(TextFileReadLine(file), entry)) continue;
            wall.lines[next] = entry;
            next = (next + 1) % kShown;
            if (wall.count < kShown) ++wall.count;
        }
        TextFileClose(file);
        // The ring's oldest entry moves to the front.
        Wall ordered;
        for (int i = 0; i < wall.count; ++i) ordered.lines[i] = wall.lines[(next - wall.count + i + kShown) % kShown];
        for (int i = 0; i < wall.count; ++i) wall.lines[i] = ordered.lines[i];
    }
    if (guarded) FileUnlock(guard);
    FileClose(guard);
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
    PrintPipeLn(TextJoin(TextJoin("|09--|11 The One-Liner Wall |09--|07 at |15", DoorState.BBSName), "|07"));
    String who = TextJoin("|07Welcome, |14", CallerName());
    TextAppend(who, "|07.  Time left: |15");
    TextAppend(who, IntToText(MinutesRemaining()));
    TextAppend(who, "|07 min.");
    PrintPipeLn(who);
    PrintLn("");
}

void DrawWall() {
    Wall wall;
    ReadWall(wall);
    DrawTitle();
    if (wall.count == 0) PrintPipeLn("|08  The wall is empty: be the first to write on it.");
    for (int i = 0; i < wall.count; ++i) {
        const OneLiner& l = wall.lines[i];
        PrintPipe(TextJoin("|08", l.date));
        PrintPipe(TextJoin(" |11", PadRight(MakeText(l.name.chars, l.name.length), 20, ' ')));
        SetForeground(7);
        // Shown as typed: a caller's '|' codes are no colours of the wall's.
        PrintLn(TextJoin(" ", l.text));
    }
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
    TextAppend(line, kEndWords[reason < 6 ? reason : 5]);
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

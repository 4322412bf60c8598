// The one-liner wall: callers leave one line each for the next ones to read.
// It shows the BBS's and the caller's names, the time left and the lines the
// caller has written so far, the last ten lines with their writers and
// dates, and a hot-key menu: add a line, list the whole wall a screenful at a
// time, see who else is at the wall, talk to them, read the news. Several
// nodes may add at the same moment: each line goes to ONELINER.DAT in one
// write under the file's lock, so the wall only ever holds whole lines; each
// caller's count of lines is a fixed record of WRITERS.DAT, updated under
// the lock of that record alone. Every visit ends with a line in the door's
// log (LogFile in DOOR.CTL), whatever ends it.
#include "base/colors.h"
#include "base/helpers.h"
#include "door/ansi_commands.h"
#include "door/date_time.h"
#include "door/door_clock.h"
#include "door/door_end.h"
#include "door/door_log.h"
#include "door/door_state.h"
#include "door/forms.h"
#include "door/line_input.h"
#include "door/output.h"
#include "door/paging.h"
#include "door/pipe_codes.h"
#include "door/prompts.h"
#include "door/show_file.h"
#include "door/startup.h"
#include "door/who_online.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/program.h"

namespace {

constexpr const char* kWallFile = "ONELINER.DAT";
constexpr const char* kCallersFile = "WRITERS.DAT";
// A caller's record: the name (30), the lines written (8 digits), CR LF.
constexpr int kNameWidth = 30;
constexpr int kCountWidth = 8;
constexpr int kCallerRecord = kNameWidth + kCountWidth + 2;
constexpr int kCallersMax = 2000;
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

// A stored line as plain text in the wall's columns, for the paged list.
String PlainLine(const String& line) {
    int first = TextFind(line, kField);
    int second = first + 1;
    while (second < line.length && line.chars[second] != kField) ++second;
    if (first < 0 || second >= line.length) return String();
    String shown = PadRight(TextSlice(line, 0, first), 11, ' ');
    TextAppend(shown, PadRight(TextSlice(line, first + 1, second - first - 1), 21, ' '));
    TextAppend(shown, TextSlice(line, second + 1));
    return shown;
}

String CallerName() {
    String name = MakeText(DoorState.UserFirstName.chars, DoorState.UserFirstName.length);
    if (DoorState.UserLastName.length > 0) {
        TextAppendChar(name, ' ');
        TextAppend(name, DoorState.UserLastName);
    }
    return name;
}

// The caller's name as its record holds it.
void NameField(char* record) {
    String name = CallerName();
    for (int i = 0; i < kNameWidth; ++i) record[i] = i < name.length ? name.chars[i] : ' ';
}

// The index of the caller's record in WRITERS.DAT, or the index a new one
// would take; 'count' the lines the record holds (0 for a new one).
int FindCaller(ByteFile& file, int& count) {
    char wanted[kNameWidth];
    NameField(wanted);
    char record[kCallerRecord];
    count = 0;
    int index = 0;
    for (; index < kCallersMax && FileReadRecord(file, index, record, kCallerRecord); ++index) {
        bool same = true;
        for (int i = 0; i < kNameWidth && same; ++i) same = record[i] == wanted[i];
        if (!same) continue;
        count = TextToInt(record + kNameWidth, kCountWidth);
        if (count < 0) count = 0;
        return index;
    }
    return index;
}

int gCallerLines = 0;

void ReadCallerLines() {
    ByteFile file;
    if (!FileOpen(file, MakeText(kCallersFile), kFileRead)) return;
    FindCaller(file, gCallerLines);
    FileClose(file);
}

// One more line for the caller: the record alone is locked while it is
// read and rewritten; a new caller's record is added under the whole file's
// lock, so two nodes never add the same place.
void CountCallerLine() {
    ByteFile file;
    if (!FileOpen(file, MakeText(kCallersFile), kFileUpdate)) return;
    int count = 0;
    int index = FindCaller(file, count);
    std::int32_t at = static_cast<std::int32_t>(index) * kCallerRecord;
    bool known = FileLockRange(file, at, kCallerRecord, kLockWaitMs);
    // Read again under the lock: another node of this caller may have
    // counted a line meanwhile.
    if (known) FindCaller(file, count);
    bool added = !known || FileSize(file) <= at;
    if (added) {
        FileUnlockRange(file, at, kCallerRecord);
        known = FileLock(file, kLockWaitMs);
        index = FindCaller(file, count);
    }
    if (known && index < kCallersMax) {
        char record[kCallerRecord];
        NameField(record);
        String digits = PadNumber(count + 1, kCountWidth);
        for (int i = 0; i < kCountWidth; ++i) record[kNameWidth + i] = digits.chars[i];
        record[kCallerRecord - 2] = '\r';
        record[kCallerRecord - 1] = '\n';
        if (FileWriteRecord(file, index, record, kCallerRecord)) gCallerLines = count + 1;
    }
    if (added) FileUnlock(file);
    else FileUnlockRange(file, at, kCallerRecord);
    FileClose(file);
}

void DrawTitle() {
    ClearHome();
    PrintPipe("|09--|11 The One-Liner Wall |09--|07 at |15");
    Print(DoorState.BBSName);
    PrintPipe("\r\n|07Welcome, |14");
    Print(CallerName());
    PrintPipe("|07.  Time left: |15");
    Print(IntToText(MinutesRemaining()));
    PrintPipe("|07 min.  Your lines: |15");
    Print(IntToText(gCallerLines));
    PrintPipe("|07\r\n\r\n");
}

void DrawWall() {
    Wall wall;
    ReadWall(wall);
    DrawTitle();
    if (wall.count == 0) PrintPipeLn("|08  The wall is empty: be the first to write on it.");
    for (int i = 0; i < wall.count; ++i) ShowLine(wall.lines[(wall.next - wall.count + i + kShown) % kShown]);
    PrintLn("");
    PrintPipe("|15[A]|07dd a line  |15[L]|07ist all  |15[W]|07ho is here  |15[T]|07alk  |15[V]|07iew the news  |15[Q]|07uit: ");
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
    WhoSetActivity(MakeText("writing a line"));
    PrintPipe("|07Your line: |15");
    String text = InputLine(kLineMax);
    if (text.length == 0) return;
    if (SaveLine(text)) {
        ++gAdded;
        CountCallerLine();
        return;
    }
    PrintPipeLn("|12The wall is busy or cannot be written; your line was not saved.");
    PressAnyKey();
}

// The whole wall, oldest first, a screenful at a time.
void ListAll() {
    WhoSetActivity(MakeText("reading the whole wall"));
    ClearHome();
    SetColors(kLightGray, kBlack);
    PageStart();
    TextFile file;
    if (TextFileOpen(file, MakeText(kWallFile))) {
        while (!TextFileEnd(file) && !PageStopped()) {
            String line = PlainLine(TextFileReadLine(file));
            if (line.length > 0) PagePrintLn(line);
        }
        TextFileClose(file);
    }
    if (!PageStopped()) PressAnyKey();
}

constexpr int kWhoShown = 16;  // a screenful, and room on a DOS stack

void ShowWho() {
    WhoEntry entries[kWhoShown];
    int count = WhoList(entries, kWhoShown);
    PrintLn("");
    PrintPipeLn("|11Who is at the wall:");
    for (int i = 0; i < count; ++i) {
        SetForeground(kWhite);
        Print(PadRight(TextJoin("Node ", IntToText(entries[i].node)), 10, ' '));
        SetForeground(kLightCyan);
        Print(PadRight(MakeText(entries[i].name.chars, entries[i].name.length), 31, ' '));
        SetForeground(kLightGray);
        PrintLn(entries[i].activity);
    }
    PressAnyKey();
}

// A message to one node or to every other node at the wall.
void Talk() {
    WhoSetActivity(MakeText("talking"));
    PrintLn("");
    char choice = MenuChoose({{'O', "One node"}, {'E', "Every node at the wall"}, {'C', "Cancel"}}, "Talk to: ");
    if (choice == 'C') return;
    std::uint16_t node = 0;
    if (choice == 'O') {
        Print("Node ");
        node = static_cast<std::uint16_t>(InputNumber(1, 9999));
    }
    Print("Message: ");
    String text = InputDefault(MakeText("Hello from the wall!"), kLineMax);
    if (text.length == 0) return;
    PrintLn(WhoSend(node, text) ? "Sent." : "Nobody there to read it.");
    PressAnyKey();
}

void ViewNews() {
    WhoSetActivity(MakeText("reading the news"));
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
    ReadCallerLines();
    WhoEnter(MakeText("at the wall"));
    for (;;) {
        WhoSetActivity(MakeText("at the wall"));
        DrawWall();
        char key = HotKey("ALWTVQ");
        if (key == 'A') AddLine();
        if (key == 'L') ListAll();
        if (key == 'W') ShowWho();
        if (key == 'T') Talk();
        if (key == 'V') ViewNews();
        if (key == 'Q') break;
    }
    PrintPipeLn("|07Thanks for writing on the wall!");
    DoorEnd();
}

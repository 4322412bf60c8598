// High or Low, the number-guessing game: the door thinks of a number from 1
// to 100 (or to 1000) and the caller has seven guesses (or ten), told
// "higher" or "lower" after each; the fewer guesses, the more points. Each caller has three games a
// day. Every caller's totals and a boast line of their own live in GUESS.DAT,
// a file of fixed records that all nodes share: a record is written in
// place, under the file's lock, and a new caller's record is added at the
// end. The score list pages with a "more" prompt; the best ten of today
// and of all time are read from it a page at a time. Every visit ends with a
// line in the door's log (LogFile in DOOR.CTL), whatever ends it, and so
// does every game.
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

constexpr const char* kScoreFile = "GUESS.DAT";
constexpr int kPlaysPerDay = 3;
constexpr int kGuesses = 7;
constexpr int kHighest = 100;
constexpr int kPointsPerGuessLeft = 10;
constexpr int kLockWaitMs = 5000;
// Records shown between "more" prompts (two rows each).
constexpr int kPageRecords = 9;

// One record of GUESS.DAT as it lies in the file: fields of fixed width,
// text padded with blanks, numbers right-aligned, then CR LF, so that the
// file reads as a table too.
constexpr int kNameWidth = 30;
constexpr int kDateWidth = 10;
constexpr int kPlaysWidth = 2;
constexpr int kGamesWidth = 5;
constexpr int kPointsWidth = 7;
constexpr int kBoastWidth = 40;
constexpr int kNameAt = 0;
constexpr int kDateAt = kNameAt + kNameWidth;
constexpr int kPlaysAt = kDateAt + kDateWidth;
constexpr int kGamesAt = kPlaysAt + kPlaysWidth;
constexpr int kPointsAt = kGamesAt + kGamesWidth;
constexpr int kBoastAt = kPointsAt + kPointsWidth;
constexpr int kRecordBytes = kBoastAt + kBoastWidth + 2;
static_assert(kRecordBytes == 96);

struct Score {
    Text<kNameWidth> name;
    Text<kDateWidth> lastPlayed;  // YYYY-MM-DD
    int playsThatDay = 0;
    std::int32_t games = 0;
    std::int32_t points = 0;
    Text<kBoastWidth> boast;
};

// The caller's own record and where it lies (-1: not in the file yet).
Score gMine;
int gMyIndex = -1;
int gGamesNow = 0;
std::int32_t gPointsNow = 0;
std::uint32_t gRandom = 0;

String CallerName() {
    String name = MakeText(DoorState.UserFirstName.chars, DoorState.UserFirstName.length);
    if (DoorState.UserLastName.length > 0) {
        TextAppendChar(name, ' ');
        TextAppend(name, DoorState.UserLastName);
    }
    return TextSlice(name, 0, kNameWidth);
}

Text<kDateWidth> Today() {
    Text<kDateWidth> today;
    TextAssign(today, DateText(ClockToday()));
    return today;
}

// A number from 1 to 'highest', from a generator seeded by the clock and
// the node.
int Random(int highest) {
    gRandom = gRandom * 1103515245u + 12345u;
    return static_cast<int>((gRandom >> 16) % static_cast<std::uint32_t>(highest)) + 1;
}

void SeedRandom() {
    ClockTime now = ClockNow();
    gRandom = static_cast<std::uint32_t>(now.hour) * 360000u + now.minute * 6000u + now.second * 100u + now.hundredths +
              DoorState.Node * 7919u;
    Random(kHighest);
}

void PutField(char* record, int at, int width, const String& text) {
    for (int i = 0; i < width; ++i) record[at + i] = i < text.length ? text.chars[i] : ' ';
}

void PutNumber(char* record, int at, int width, std::int32_t n) {
    Text<11> digits = PadLeft(IntToText(n), width, ' ');
    PutField(record, at, width, MakeText(digits.chars, digits.length));
}

String TakeField(const char* record, int at, int width) {
    String field = MakeText(record + at, width);
    while (field.length > 0 && field.chars[field.length - 1] == ' ') --field.length;
    return field;
}

std::int32_t TakeNumber(const char* record, int at, int width) {
    String field = TakeField(record, at, width);
    int start = 0;
    while (start < field.length && field.chars[start] == ' ') ++start;
    std::int32_t n = TextToInt(TextSlice(field, start));
    return n < 0 ? 0 : n;
}

void Encode(const Score& s, char* record) {
    PutField(record, kNameAt, kNameWidth, MakeText(s.name.chars, s.name.length));
    PutField(record, kDateAt, kDateWidth, MakeText(s.lastPlayed.chars, s.lastPlayed.length));
    PutNumber(record, kPlaysAt, kPlaysWidth, s.playsThatDay);
    PutNumber(record, kGamesAt, kGamesWidth, s.games);
    PutNumber(record, kPointsAt, kPointsWidth, s.points);
    PutField(record, kBoastAt, kBoastWidth, MakeText(s.boast.chars, s.boast.length));
    record[kRecordBytes - 2] = '\r';
    record[kRecordBytes - 1] = '\n';
}

// False for bytes that are no record (a torn write, another file).
bool Decode(const char* record, Score& s) {
    if (record[kRecordBytes - 2] != '\r' || record[kRecordBytes - 1] != '\n') return false;
    TextAssign(s.name, TakeField(record, kNameAt, kNameWidth));
    TextAssign(s.lastPlayed, TakeField(record, kDateAt, kDateWidth));
    s.playsThatDay = static_cast<int>(TakeNumber(record, kPlaysAt, kPlaysWidth));
    s.games = TakeNumber(record, kGamesAt, kGamesWidth);
    s.points = TakeNumber(record, kPointsAt, kPointsWidth);
    TextAssign(s.boast, TakeField(record, kBoastAt, kBoastWidth));
    return s.name.length > 0;
}

bool SameName(const Text<kNameWidth>& a, const String& b) {
    return TextEquals(UpperText(MakeText(a.chars, a.length)), UpperText(b));
}

// The next record of an open file: 1 read, 0 at the end, -1 for a torn one.
int ReadRecord(ByteFile& file, Score& s) {
    char record[kRecordBytes];
    int got = 0;
    while (got < kRecordBytes) {
        int n = FileRead(file, record + got, kRecordBytes - got);
        if (n <= 0) break;
        got += n;
    }
    if (got == 0) return 0;
    return got == kRecordBytes && Decode(record, s) ? 1 : -1;
}

// Finds the caller's record; a caller not in the file starts afresh.
void LoadMine() {
    gMine = Score{};
    TextAssign(gMine.name, CallerName());
    gMyIndex = -1;
    ByteFile file;
    if (!FileOpen(file, MakeText(kScoreFile), kFileRead)) return;
    bool locked = FileLock(file, kLockWaitMs);
    Score s;
    for (int index = 0; ReadRecord(file, s) == 1; ++index)
        if (SameName(s.name, CallerName())) {
            gMine = s;
            gMyIndex = index;
            break;
        }
    if (locked) FileUnlock(file);
    FileClose(file);
}

// Writes the caller's record in its place, or adds it at the end, under the
// file's lock: the records before it are read through, and the record that
// follows them is overwritten. False when the file stayed busy, cannot be
// written, or holds a torn record on the way.
bool SaveMine() {
    ByteFile file;
    if (!FileOpen(file, MakeText(kScoreFile), kFileUpdate)) return false;
    bool saved = false;
    if (FileLock(file, kLockWaitMs)) {
        int index = 0;
        Score s;
        int read = 1;
        // A new caller's record goes at the end, unless another node of
        // theirs added it meanwhile.
        while ((gMyIndex < 0 || index < gMyIndex) && (read = ReadRecord(file, s)) == 1) {
            if (gMyIndex < 0 && SameName(s.name, CallerName())) {
                read = -1;  // now past it: write it on a later visit
                break;
            }
            ++index;
        }
        if (read >= 0 && (gMyIndex < 0 || index == gMyIndex)) {
            char record[kRecordBytes];
            Encode(gMine, record);
            saved = FileWrite(file, record, kRecordBytes);
            if (saved) gMyIndex = index;
        }
        FileUnlock(file);
    }
    FileClose(file);
    return saved;
}

int PlaysLeft() {
    if (!TextEquals(gMine.lastPlayed, Today())) return kPlaysPerDay;
    return gMine.playsThatDay >= kPlaysPerDay ? 0 : kPlaysPerDay - gMine.playsThatDay;
}

void DrawTitle() {
    ClearHome();
    if (!ShowFile(MakeText("TITLE"), false)) PrintPipeLn("|14  HIGH OR LOW |07- the number-guessing game");
    SetColors(7, 0);
    PrintPipe("\r\n|07At |15");
    Print(DoorState.BBSName);
    PrintPipe(gMyIndex < 0 ? "|07, welcome, |14" : "|07, welcome back, |14");
    Print(CallerName());
    PrintPipe("|07.  Time left: |15");
    Print(IntToText(MinutesRemaining()));
    PrintPipe("|07 min.\r\n|07Games left today: |15");
    Print(IntToText(PlaysLeft()));
    PrintPipe("|07   Your points: |15");
    Print(IntToText(gMine.points));
    PrintPipe("|07 in |15");
    Print(IntToText(gMine.games));
    PrintPipe("|07 games.\r\n\r\n");
    PrintPipe("|15[P]|07lay   |15[S]|07cores   |15[T]|07op   |15[Y]|07ou   |15[B]|07oast   |15[H]|07ow to play   |15[Q]|07uit: ");
}

// The two games: a hundred with seven guesses, or a thousand with ten for
// double points.
struct GameKind {
    int highest;
    int guesses;
    int pointsPerGuessLeft;
};
constexpr GameKind kGames[] = {{kHighest, kGuesses, kPointsPerGuessLeft}, {1000, 10, 2 * kPointsPerGuessLeft}};

void PlayGame() {
    if (PlaysLeft() == 0) {
        PrintPipeLn("|12You have played your three games today. Come back tomorrow!");
        PressAnyKey();
        return;
    }
    PrintPipeLn("|15[1]|07 from 1 to 100, seven guesses   |15[2]|07 from 1 to 1000, ten guesses, double points");
    PrintPipe("|07Which game? ");
    const GameKind& game = kGames[HotKey("12") == '2' ? 1 : 0];
    int secret = Random(game.highest);
    int points = 0;
    int found = 1;
    PrintPipe("|07I have a number from 1 to ");
    Print(IntToText(game.highest));
    PrintPipeLn(" in mind.");
    for (int guess = 1; guess <= game.guesses;) {
        PrintPipe("|07Guess ");
        Print(IntToText(guess));
        Print(" of ");
        Print(IntToText(game.guesses));
        PrintPipe(": |15");
        std::int32_t n = GetNumber(game.highest);
        if (n < 1) {
            PrintPipe("|12That is no number from 1 to ");
            Print(IntToText(game.highest));
            PrintPipeLn(".");
            continue;
        }
        if (n == secret) {
            points = (game.guesses + 1 - guess) * game.pointsPerGuessLeft;
            break;
        }
        // Within a twentieth of the range the caller hears that it is close.
        int off = n < secret ? secret - static_cast<int>(n) : static_cast<int>(n) - secret;
        bool close = off * 20 <= game.highest;
        if (n < secret) PrintPipeLn(close ? "|11Higher, and close!" : "|11Higher!");
        else PrintPipeLn(close ? "|11Lower, and close!" : "|11Lower!");
        ++guess;
        found = guess;
    }
    if (points > 0) {
        PrintPipe("|10Right, in ");
        Print(IntToText(found));
        PrintPipe(found == 1 ? " guess! You score |15" : " guesses! You score |15");
        Print(IntToText(points));
        PrintPipeLn("|10 points.");
    } else {
        PrintPipe("|12Out of guesses: the number was |15");
        Print(IntToText(secret));
        PrintPipeLn("|12.");
    }
    if (!TextEquals(gMine.lastPlayed, Today())) gMine.playsThatDay = 0;
    gMine.lastPlayed = Today();
    ++gMine.playsThatDay;
    ++gMine.games;
    gMine.points += points;
    ++gGamesNow;
    gPointsNow += points;
    bool saved = SaveMine();
    if (!saved) PrintPipeLn("|12The score file is busy or cannot be written; this game was not saved.");
    // Each game in the log as well, so the sysop can follow the scores.
    String line = CallerName();
    TextAppend(line, " scored ");
    TextAppend(line, IntToText(points));
    TextAppend(line, " points from 1 to ");
    TextAppend(line, IntToText(game.highest));
    TextAppend(line, saved ? "" : " (not saved)");
    DoorLog(line);
    PressAnyKey();
}

// One page of records from 'first': how many were read; the file is open
// only while they are read, so no prompt holds the other nodes back.
int ReadPage(int first, Score* page) {
    ByteFile file;
    if (!FileOpen(file, MakeText(kScoreFile), kFileRead)) return 0;
    bool locked = FileLock(file, kLockWaitMs);
    int count = 0;
    Score s;
    for (int index = 0; count < kPageRecords && ReadRecord(file, s) == 1; ++index)
        if (index >= first) page[count++] = s;
    if (locked) FileUnlock(file);
    FileClose(file);
    return count;
}

void ShowScore(const Score& s) {
    SetForeground(kLightCyan);
    Print(PadRight(MakeText(s.name.chars, s.name.length), 31, ' '));
    SetForeground(kWhite);
    Print(PadLeft(IntToText(s.points), 7, ' '));
    SetForeground(kLightGray);
    Print(" points in ");
    Print(PadLeft(IntToText(s.games), 4, ' '));
    Print(" games, last ");
    PrintLn(s.lastPlayed);
    SetForeground(kDarkGray);
    Print("    \"");
    SetForeground(kYellow);
    Print(s.boast);
    SetForeground(kDarkGray);
    PrintLn("\"");
}

void ListScores() {
    ClearHome();
    PrintPipeLn("|14The players of High or Low|07");
    PrintLn("");
    Score page[kPageRecords];
    int first = 0;
    for (;;) {
        int count = ReadPage(first, page);
        if (first == 0 && count == 0) PrintPipeLn("|08  Nobody has played yet: be the first.");
        for (int i = 0; i < count; ++i) ShowScore(page[i]);
        first += count;
        if (count < kPageRecords) break;
        SetColors(7, 0);
        if (!AskYesNo("-- More", true)) return;
    }
    SetColors(7, 0);
    PrintLn("");
    PressAnyKey();
}

// The best ten by points, of all time or of today alone, read a page at a
// time; ties keep the file's order.
constexpr int kBestShown = 10;

int BestScores(Score* best, bool todayOnly) {
    Score page[kPageRecords];
    int kept = 0;
    Text<kDateWidth> today = Today();
    for (int first = 0;;) {
        int count = ReadPage(first, page);
        for (int i = 0; i < count; ++i) {
            const Score& s = page[i];
            if (todayOnly && !TextEquals(s.lastPlayed, today)) continue;
            int at = kept;
            while (at > 0 && best[at - 1].points < s.points) --at;
            if (at >= kBestShown) continue;
            for (int j = kept < kBestShown ? kept : kBestShown - 1; j > at; --j) best[j] = best[j - 1];
            best[at] = s;
            if (kept < kBestShown) ++kept;
        }
        first += count;
        if (count < kPageRecords) return kept;
    }
}

void ShowBest(bool todayOnly) {
    Score best[kBestShown];
    int count = BestScores(best, todayOnly);
    PrintPipeLn(todayOnly ? "|14Today's best|07" : "|14The best of all time|07");
    if (count == 0) PrintPipeLn(todayOnly ? "|08  Nobody has played today." : "|08  Nobody has played yet.");
    for (int i = 0; i < count; ++i) {
        SetForeground(kWhite);
        Print(PadLeft(IntToText(i + 1), 3, ' '));
        Print(". ");
        SetForeground(kLightCyan);
        Print(PadRight(MakeText(best[i].name.chars, best[i].name.length), 31, ' '));
        SetForeground(kWhite);
        Print(PadLeft(IntToText(best[i].points), 7, ' '));
        SetForeground(kLightGray);
        Print(" points, ");
        std::int32_t average = best[i].games > 0 ? best[i].points * 10 / best[i].games : 0;
        Print(IntToText(average / 10));
        Print(".");
        Print(IntToText(average % 10));
        PrintLn(" a game");
    }
    PrintLn("");
}

void ShowBestLists() {
    ClearHome();
    ShowBest(true);
    ShowBest(false);
    PressAnyKey();
}

constexpr const char* kHowToPlay[] = {
    "|14How to play High or Low|07",
    "",
    "I think of a whole number from 1 to 100, and you have seven guesses to",
    "find it. After each wrong guess I tell you whether my number is higher or",
    "lower than yours, so with care you never need all seven.",
    "",
    "Points: 70 for the first guess, 60 for the second, and so on down to 10",
    "for the seventh; nothing when the seven are used up. Something that is no",
    "number from 1 to 100 costs no guess. The second game goes up to 1000, with",
    "ten guesses, and scores double: 200 for the first guess down to 20.",
    "",
    "You have three games a day; the day turns at midnight on the BBS's clock.",
    "Your points and games add up from visit to visit, on every node.",
    "",
    "The score list shows every player with a line of their own: choose |15[B]|07oast",
    "to write yours, up to 40 characters. |15[T]|07op shows the best ten of today",
    "and of all time, |15[Y]|07ou your own place among all players.",
};

void HowToPlay() {
    ClearHome();
    for (const char* line : kHowToPlay) PrintPipeLn(line);
    PrintLn("");
    PressAnyKey();
}

// The caller's own standing: their record and their place among all.
void ShowMine() {
    ClearHome();
    PrintPipeLn("|14Your standing|07");
    PrintLn("");
    Score page[kPageRecords];
    int ahead = 0, players = 0;
    for (int first = 0;;) {
        int count = ReadPage(first, page);
        for (int i = 0; i < count; ++i) {
            ++players;
            if (page[i].points > gMine.points) ++ahead;
        }
        first += count;
        if (count < kPageRecords) break;
    }
    if (gMyIndex < 0) {
        PrintPipeLn("|07You have no games on record yet.");
    } else {
        PrintPipe("|07Place |15");
        Print(IntToText(ahead + 1));
        PrintPipe("|07 of |15");
        Print(IntToText(players));
        PrintPipe("|07, with |15");
        Print(IntToText(gMine.points));
        PrintPipe("|07 points in |15");
        Print(IntToText(gMine.games));
        PrintPipeLn("|07 games.");
        PrintPipe("|07Last played |15");
        Print(gMine.lastPlayed);
        PrintPipe("|07; your line: |14");
        PrintLn(gMine.boast);
    }
    PrintPipe("|07Games left today: |15");
    PrintLn(IntToText(PlaysLeft()));
    SetColors(7, 0);
    PrintLn("");
    PressAnyKey();
}

void SetBoast() {
    PrintPipeLn("|07A line for the score list, for all to read (Enter keeps the old one):");
    PrintPipe("|15> ");
    String boast = InputLine(kBoastWidth);
    if (boast.length == 0) return;
    TextAssign(gMine.boast, boast);
    if (!SaveMine()) {
        PrintPipeLn("|12The score file is busy or cannot be written; your line was not saved.");
        PressAnyKey();
    }
}

constexpr const char* kEndWords[] = {"quit", "hung up", "idle", "out of time", "ejected", "ended by the system"};

// The door's end procedure: one log line for the visit, whatever ended it.
void LogVisit() {
    std::uint8_t reason = DoorEndReason();
    String line = CallerName();
    TextAppend(line, " left the game (");
    TextAppend(line, kEndWords[reason <= kEndSignal ? reason : std::uint8_t{kEndSignal}]);
    TextAppend(line, "), games: ");
    TextAppend(line, IntToText(gGamesNow));
    TextAppend(line, ", points: ");
    TextAppend(line, IntToText(gPointsNow));
    DoorLog(line);
}

}  // namespace

int main(int argc, char** argv) {
    PlatformStart(argc, argv);
    DoorSetName("High or Low");
    DoorStartSequence();
    DoorSetEndProc(LogVisit);
    SeedRandom();
    LoadMine();
    for (;;) {
        DrawTitle();
        char key = HotKey("PSTYBHQ");
        if (key == 'P') PlayGame();
        if (key == 'S') ListScores();
        if (key == 'T') ShowBestLists();
        if (key == 'H') HowToPlay();
        if (key == 'Y') ShowMine();
        if (key == 'B') SetBoast();
        if (key == 'Q') break;
    }
    PrintPipeLn("|07Thanks for playing High or Low!");
    DoorEnd();
}

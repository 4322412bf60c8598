// doorkit: the door author's one header. A door includes this file alone,
// links doorkit::doorkit (or `pkg-config doorkit`), and for DOS is built by
// doorkit_add_door(NAME SOURCES ... DOS).
//
// The author's verbs, by the header that declares them:
//
//   platform/program.h    PlatformStart(argc, argv)   first of all: arguments, heap, screen
//                         ProgramArgCount() ProgramArg(n)   the arguments, without the name
//   door/startup.h        DoorSetName(name)   before the start-up
//                         DoorStartSequence()   command line, DOOR.CTL, drop file, logon,
//                                               status line, the caller's port
//   door/door_end.h       DoorEnd()             the door's one way out, exit code 0
//                         DoorSetEndProc(proc) DoorEndReason()   run once on every way out
//   door/door_log.h       DoorLog(text)         a line in DOOR.CTL's LogFile
//   door/output.h         Print(text) PrintLn(text)   to the caller and the local screen
//   door/pipe_codes.h     PrintPipe(text) PrintPipeLn(text)   colour codes |00 to |23
//   door/ansi_commands.h  SetForeground(c) SetBackground(c) SetColors(fg, bg)
//                         CursorTo(column, row) ClearScreen() ClearHome() ClearToEol()
//   door/show_file.h      ShowFile(name, morePrompts)   NAME.ANS, .ASC or .TXT
//   door/paging.h         PageStart() PagePrintLn(text) PageStopped() PageRows()
//                                               the door's own output, a "more" prompt
//                                               after each screenful
//   door/layout.h         RunOf(ch, count) CenterText(text, width) PrintCentered(text)
//                         DrawBox(column, row, width, height, kBoxSingle|kBoxDouble, title)
//   door/key_input.h      GetKey() KeyWaiting()   the sysop keys and limits work inside
//                         DoorSetIdleLimit(seconds)   the door's own idle limit, 0 none
//   door/prompts.h        PressAnyKey() HotKey(keys) AskYesNo(question, fallback)
//   door/line_input.h     GetLine() GetNumber(bound) InputLine(maxLength)
//   door/forms.h          InputDefault(fallback, maxLength) InputMasked(maxLength)
//                         InputUpper(maxLength) InputNumber(low, high)
//                         InputDate(fallback)   MM/DD/YY
//                         MenuChoose({{key, text}, ...}, prompt)   a hot-key menu
//   door/door_clock.h     MinutesRemaining() SecondsRemaining()   the caller's time left
//                         DoorSetTimeLimit(minutes)   the door's own limit on it
//   door/door_state.h     DoorState: UserFirstName, UserLastName, Alias, CityState,
//                         HomePhone, DataPhone, AccessLevel (the security level),
//                         PageLength, TimesOn, LastCall, BBSName, Node, MinutesLeft,
//                         GraphicsMode (kAnsiGraphics ...), LocalMode ...
//   config/drop_file.h    DropLine(n)           line n of the drop file as the BBS wrote it
//   config/control_file.h CtlGetString(key, fallback) CtlGetInt(key, fallback)
//                         CtlGetYesNo(key, fallback)   the door's own DOOR.CTL keys
//   door/random_numbers.h RandomSeed(seed) RandomSeedFromClock() RandomNext()
//                         RandomBetween(low, high)   the same numbers on both builds
//   door/who_online.h     WhoEnter(activity) WhoSetActivity(activity) WhoList(entries, room)
//                         WhoLeave()   who is in this door now, on every node
//                         WhoSend(node, text) WhoReceive(message) WhoShowMessages(shown)
//                                               messages between the nodes
//   base/colors.h         kBlack ... kWhite, kBlinkColor
//   base/text.h           Text<N> String MakeText TextJoin TextAppend TextAssign
//                         TextEquals TextFind TextSlice   (at most 255 characters)
//   door/date_time.h      DateText(date) ShortDateText(date) TimeText(time)
//   platform/clock.h      ClockToday() ClockNow()   the date, the time of day
//   platform/files.h      FileOpen(file, name, mode) FileRead FileWrite FileWriteText
//                         FileClose FileLock(file, waitMs) FileUnlock FileExists
//                         FileDelete FileRename; FileSeek(file, offset, kFromStart|
//                         kFromCurrent|kFromEnd) FileTell FileSize FileTruncate(file, size)
//                         FileLockRange(file, offset, length, waitMs) FileUnlockRange
//                         FileReadRecord(file, index, bytes, size) FileWriteRecord;
//                         TextFileOpen TextFileReadLine TextFileReadPart TextFileEnd
//                         TextFileClose
//   base/helpers.h        IntToText(n) TextToInt(text) UpperText(text) PadRight(text, w, ch)
//                         PadLeft(text, w, ch) PadNumber(n, w) KeepLowBits<T>(n)
//
// Nothing else of the kit is a door's to call.
#pragma once

#include "base/colors.h"
#include "base/helpers.h"
#include "base/text.h"
#include "config/control_file.h"
#include "config/drop_file.h"
#include "door/ansi_commands.h"
#include "door/date_time.h"
#include "door/door_clock.h"
#include "door/door_end.h"
#include "door/door_log.h"
#include "door/door_state.h"
#include "door/forms.h"
#include "door/key_input.h"
#include "door/layout.h"
#include "door/line_input.h"
#include "door/output.h"
#include "door/paging.h"
#include "door/pipe_codes.h"
#include "door/prompts.h"
#include "door/random_numbers.h"
#include "door/show_file.h"
#include "door/startup.h"
#include "door/who_online.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/program.h"

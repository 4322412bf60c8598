// Runs the real test door on a terminal of its own (an 80x25 tmux pane, as
// tmux comes) and reads what the sysop saw, also after the door ended.
#pragma once

#include <string>
#include <vector>

#include "support/scratch_files.h"

struct DoorRun {
    std::string socket;    // the tmux server of this run alone
    std::string dir;       // scratch directory with the run's files
    std::string exitFile;  // holds the door's exit code once it ended
};

// Starts the door in 'workDir' with 'args' and extra "NAME=value" settings,
// on a pane 80 columns wide and 'rows' high; 'redirect' (shell syntax, such
// as "> file") is added to the door's command line as it stands.
DoorRun StartDoor(const std::string& workDir, const std::vector<std::string>& args,
                  const std::vector<std::string>& env = {}, int rows = 25, const std::string& redirect = "");
// Any other program on a terminal of its own (a caller's telnet client),
// read and typed into the same way.
DoorRun StartProgram(const std::vector<std::string>& argv);
// Keys in tmux's own names ("F1", "Enter", "Escape", "BSpace").
void SendKeys(const DoorRun& run, const std::string& keys);
// Characters as they stand.
void TypeText(const DoorRun& run, const std::string& text);
// Makes the pane 'columns' by 'rows' (the door sees a SIGWINCH).
void ResizePane(const DoorRun& run, int columns, int rows);
// The rows of the pane (25 at least, those below it empty), as UTF-8,
// blanks at the end of a row kept.
std::vector<std::string> CaptureScreen(const DoorRun& run);
std::string ScreenText(const DoorRun& run);
// The rows of the pane with tmux's colour sequences left in.
std::vector<std::string> CaptureStyledScreen(const DoorRun& run);
// Waits until the pane shows 'text'; false after 'timeoutMs'.
bool WaitForText(const DoorRun& run, const std::string& text, int timeoutMs = 5000);
// The door's exit code, or -1 when it has not ended within 'timeoutMs'.
int WaitForExit(const DoorRun& run, int timeoutMs = 5000);
// The door's process id, -1 when it is not running.
int DoorPid(const DoorRun& run);
// Sends 'signal' to the door; false when it is not running.
bool SignalDoor(const DoorRun& run, int signal);
// True when the terminal's settings after the door equal those before it.
bool TerminalRestored(const DoorRun& run);
// The door run as a job of a shell with job control, so that it can be
// stopped: after a stop the shell records the terminal's settings and puts
// the door back in the foreground once ContinueDoor is called.
DoorRun StartStoppableDoor(const std::string& workDir);
// Waits until the door stopped; then true when the terminal's settings at
// the stop equal those before the door.
bool WaitForStopWithTerminalBack(const DoorRun& run, int timeoutMs = 5000);
void ContinueDoor(const DoorRun& run);
void StopDoor(DoorRun& run);
// A scratch directory holding the shipped DOOR.CTL and DROP.INI and no drop
// file, so the door runs local and the sysop logs on.
std::string MakeExampleDoorDir();
// Answers the local logon with 'name'; true once the first prompt shows.
bool LogOnLocally(const DoorRun& run, const std::string& name = "John Smith");

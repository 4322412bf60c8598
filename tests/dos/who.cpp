// WHO RESULT: node 2 of a door on the PC, beside a Linux node in the same
// folder: it enters, writes who it sees and the message waiting for it into
// RESULT, and answers node 1. It ends without leaving, as a door still
// running would look to the other node.
#include "base/helpers.h"
#include "door/door_state.h"
#include "door/who_online.h"
#include "dos/dos_output.h"
#include "platform/program.h"

int main(int argc, char** argv) {
    PlatformStart(argc, argv);
    if (argc < 2) return 1;
    int out = OutputCreate(argv[1]);
    if (out < 0) return 1;
    DoorState.Node = 2;
    TextAssign(DoorState.UserFirstName, "Dos");
    TextAssign(DoorState.UserLastName, "Caller");
    OutputLine(out, MakeText(WhoEnter(MakeText("on the pc")) ? "entered" : "not entered"));
    WhoEntry entries[4];
    int count = WhoList(entries, 4);
    for (int i = 0; i < count; ++i) {
        String line = TextJoin(IntToText(entries[i].node), " ");
        TextAppend(line, entries[i].name);
        TextAppend(line, " / ");
        TextAppend(line, entries[i].activity);
        OutputLine(out, line);
    }
    WhoMessage m;
    if (WhoReceive(m)) {
        String line = TextJoin(TextJoin("from ", IntToText(m.node)), ": ");
        TextAppend(line, m.text);
        OutputLine(out, line);
    }
    OutputLine(out, MakeText(WhoSend(1, MakeText("hello from the pc")) ? "answered" : "not answered"));
    OutputClose(out);
    return 0;
}

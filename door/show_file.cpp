#include "door/show_file.h"

#include "door/door_state.h"
#include "door/key_input.h"
#include "door/output.h"
#include "door/prompts.h"
#include "platform/files.h"

namespace {

constexpr char kCtrlZ = 0x1A;
// A screenful: the rows above the status line, the prompt on the last of them.
constexpr int kRowsPerScreen = 24;
constexpr int kRowsBeforePrompt = kRowsPerScreen - 1;
constexpr const char* kMorePrompt = "More: [C]ontinue, [S]top, [N]on-stop? ";

enum MoreAnswers : std::uint8_t { kMore, kStop, kNonStop };

bool OpenShown(ByteFile& file, const String& name, const char* extension) {
    return FileOpen(file, TextJoin(name, extension), kFileRead);
}

// Asks and then wipes the prompt, so the file goes on where it stopped.
std::uint8_t AskMore() {
    Print(kMorePrompt);
    std::uint8_t answer = kMore;
    for (;;) {
        char key = static_cast<char>(GetKey());
        if (key == 's' || key == 'S') answer = kStop;
        if (key == 'n' || key == 'N') answer = kNonStop;
        if (answer != kMore || key == 'c' || key == 'C' || key == '\r' || key == ' ') break;
    }
    WipePrompt(CStringLength(kMorePrompt));
    return answer;
}

}  // namespace

bool ShowFile(const String& name, bool morePrompts) {
    ByteFile file;
    bool found = (DoorState.GraphicsMode == kAnsiGraphics && OpenShown(file, name, ".ANS")) ||
                 OpenShown(file, name, ".ASC") || OpenShown(file, name, ".TXT");
    if (!found) return false;
    int rows = 0;
    String chunk;
    int got = 0;
    bool ended = false;
    while (!ended && (got = FileRead(file, chunk.chars, kTextMax)) > 0) {
        // The chunk goes out up to a Ctrl-Z, or in pieces at every screenful.
        int start = 0;
        for (int i = 0; i <= got && !ended; ++i) {
            bool last = i == got;
            bool stop = !last && chunk.chars[i] == kCtrlZ;
            bool full = !last && chunk.chars[i] == '\n' && morePrompts && ++rows == kRowsBeforePrompt;
            if (!last && !stop && !full) continue;
            int end = full ? i + 1 : i;
            if (end > start) Print(MakeText(chunk.chars + start, end - start));
            start = end;
            ended = stop;
            if (!full) continue;
            rows = 0;
            std::uint8_t answer = AskMore();
            ended = answer == kStop;
            if (answer == kNonStop) morePrompts = false;
        }
    }
    FileClose(file);
    return true;
}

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
    bool ended = false;
    while (!ended) {
        String chunk;
        int got = FileRead(file, chunk.chars, kTextMax);
        if (got <= 0) break;
        // The chunk goes out up to a Ctrl-Z, or in pieces at every screenful.
        int start = 0;
        for (int i = 0; i < got && !ended; ++i) {
            bool full = chunk.chars[i] == '\n' && morePrompts && ++rows == kRowsBeforePrompt;
            if (chunk.chars[i] != kCtrlZ && !full) continue;
            Print(MakeText(chunk.chars + start, i + (full ? 1 : 0) - start));
            start = i + 1;
            if (!full) {
                ended = true;
                break;
            }
            rows = 0;
            std::uint8_t answer = AskMore();
            if (answer == kStop) ended = true;
            if (answer == kNonStop) morePrompts = false;
        }
        if (!ended && start < got) Print(MakeText(chunk.chars + start, got - start));
    }
    FileClose(file);
    return true;
}

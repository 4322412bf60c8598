/*
 * Tries the file's possible names in turn, then copies the first that opens to Print in chunks of
 * at most kTextMax bytes. Chunks are cut where a prompt or the end falls, and the row count runs
 * on from one chunk to the next.
 */
#include "door/show_file.h"

#include "door/door_state.h"
#include "door/more_prompt.h"
#include "door/output.h"
#include "platform/files.h"

namespace {

constexpr char kCtrlZ = 0x1A;
// A screenful: the rows above the status line, the prompt on the last of them.
constexpr int kRowsPerScreen = 24;
constexpr int kRowsBeforePrompt = kRowsPerScreen - 1;

bool OpenShown(ByteFile& file, const String& name, const char* extension) {
    return FileOpen(file, TextJoin(name, extension), kFileRead);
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
        // The extra pass at i == got reads no byte; it sends what is left since the last cut.
        for (int i = 0; i <= got && !ended; ++i) {
            bool last = i == got;
            bool stop = !last && chunk.chars[i] == kCtrlZ;
            // Rows count only while prompts are on, since the && chain stops before ++rows
            // otherwise.
            bool full = !last && chunk.chars[i] == '\n' && morePrompts && ++rows == kRowsBeforePrompt;
            if (!last && !stop && !full) continue;
            // A line feed goes out with its piece, a Ctrl-Z does not: for "AB" and Ctrl-Z, end is
            // 2.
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

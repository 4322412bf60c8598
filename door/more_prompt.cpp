/*
 * Holds the output at a prompt until a listed key answers, ignoring other keys.
 */
#include "door/more_prompt.h"

#include "base/text.h"
#include "door/key_input.h"
#include "door/output.h"
#include "door/prompts.h"

namespace {

constexpr const char* kMorePrompt = "More: [C]ontinue, [S]top, [N]on-stop? ";

}  // namespace

std::uint8_t AskMore() {
    Print(kMorePrompt);
    std::uint8_t answer = kMore;
    for (;;) {
        char key = static_cast<char>(GetKey());
        if (key == 's' || key == 'S') answer = kStop;
        if (key == 'n' || key == 'N') answer = kNonStop;
        if (answer != kMore || key == 'c' || key == 'C' || key == '\r' || key == ' ') break;
    }
    // The answer is not echoed, so the prompt's own length is all there is to wipe.
    WipePrompt(CStringLength(kMorePrompt));
    return answer;
}

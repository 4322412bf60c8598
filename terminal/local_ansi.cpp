// The local ANSI emulator's entry points: what the parser decodes goes to
// the executor.
#include "terminal/local_ansi.h"

#include "terminal/ansi_execute.h"
#include "terminal/ansi_parser.h"

namespace {

void Run(const AnsiItem& item) {
    if (item.kind == AnsiItemKind::Text) AnsiShowText(item.chars, item.count);
    else if (item.kind == AnsiItemKind::Command) AnsiExecute(*item.call);
}

}  // namespace

void AnsiReset() {
    AnsiParserReset();
    AnsiExecuteReset();
}

void LocalAnsiWrite(const String& text) {
    int i = 0;
    while (i < text.length) {
        AnsiItem item;
        i += AnsiDecode(text.chars + i, text.length - i, &item);
        Run(item);
    }
}

void AnsiFeedChar(char ch) {
    AnsiItem item;
    AnsiDecode(&ch, 1, &item);
    Run(item);
}

// LINES INPUT OUTPUT: reads INPUT through the platform's text files, line
// by line until its end, and writes each line read into OUTPUT, ended by
// CR LF.
#include "dos/dos_output.h"
#include "platform/files.h"
#include "platform/program.h"

int main(int argc, char** argv) {
    PlatformStart(argc, argv);
    if (argc < 3) return 1;
    TextFile in;
    if (!TextFileOpen(in, MakeText(argv[1]))) return 1;
    int out = OutputCreate(argv[2]);
    if (out < 0) return 1;
    while (!TextFileEnd(in)) OutputLine(out, TextFileReadLine(in));
    TextFileClose(in);
    OutputClose(out);
    return 0;
}

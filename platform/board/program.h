// Program start on the host.
#pragma once

// Only the arguments, for tests.
void ProgramSetArgs(int argc, char** argv);

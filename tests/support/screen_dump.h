// For death tests that need the whole screen an exit left: the child writes
// rows 1 to 24 with every cell's attribute to stderr at its exit, the parent
// reads them back from what the child wrote.
#pragma once

#include <string>
#include <vector>

struct ScreenDump {
    std::vector<std::string> rows;   // 80 PC character bytes each
    std::vector<std::string> attrs;  // one attribute byte per cell
    bool complete() const { return rows.size() == 24; }
    // Without trailing blanks.
    std::string Row(int row) const;
    int Attr(int column, int row) const;
};

// In the child: the screen goes to stderr when the program ends.
void DumpScreenAtExit();
// In the parent: the last screen in the child's stderr.
ScreenDump ParseScreenDump(const std::string& childStderr);

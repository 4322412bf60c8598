/*
 * Carries a child process's final screen to its parent as text on stderr: a mark, then for rows 1
 * to 24 one line of characters and one line of hex attributes. The child registers the writer,
 * which runs at exit; the parent parses the captured stderr and queries the result. Writer and
 * parser must agree on the mark, the row count and the two lines per row.
 */
#include "support/screen_dump.h"

#include <cstdio>
#include <cstdlib>

#include "support/screen_cells.h"

namespace {

constexpr const char* kMark = "\nSCREEN DUMP\n";
constexpr int kRows = 24;
constexpr int kColumns = 80;

void WriteScreen() {
    std::fputs(kMark, stderr);
    for (int row = 1; row <= kRows; ++row) {
        std::string text = ScreenRow(row);
        for (char& c : text)
            if (c == '\n') c = '?';  // the dump's own line end
        std::fprintf(stderr, "%s\n", text.c_str());
        for (int column = 1; column <= kColumns; ++column) std::fprintf(stderr, "%02X", Attr(column, row));
        std::fputc('\n', stderr);
    }
}

}  // namespace

// An incomplete dump reads as blank, so that a failed child fails its
// checks instead of the parent.
std::string ScreenDump::Row(int row) const {
    return complete() && row >= 1 && row <= kRows ? TrimRight(rows[static_cast<size_t>(row - 1)]) : std::string();
}

int ScreenDump::Attr(int column, int row) const {
    if (!complete() || row < 1 || row > kRows || column < 1 || column > kColumns) return -1;
    // Through unsigned char, so that attribute 0x84 comes back as 132 and not as a negative number
    // where char is signed.
    return static_cast<unsigned char>(attrs[static_cast<size_t>(row - 1)][static_cast<size_t>(column - 1)]);
}

void DumpScreenAtExit() { std::atexit(WriteScreen); }

ScreenDump ParseScreenDump(const std::string& childStderr) {
    ScreenDump dump;
    std::string mark = kMark;
    // The last mark wins, so earlier output, even an earlier dump, is skipped.
    size_t at = childStderr.rfind(mark);
    if (at == std::string::npos) return dump;
    at += mark.size();
    for (int row = 0; row < kRows; ++row) {
        size_t end = childStderr.find('\n', at);
        if (end == std::string::npos) break;
        std::string text = childStderr.substr(at, end - at);
        at = end + 1;
        end = childStderr.find('\n', at);
        if (end == std::string::npos) break;
        std::string hex = childStderr.substr(at, end - at), bytes;
        at = end + 1;
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            bytes += static_cast<char>(std::strtol(hex.substr(i, 2).c_str(), nullptr, 16));
        dump.rows.push_back(text);
        dump.attrs.push_back(bytes);
    }
    // A dump cut off midway is dropped whole rather than handed on with fewer rows.
    if (!dump.complete()) dump = ScreenDump{};
    return dump;
}

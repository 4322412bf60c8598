/*
 * Counts printed rows in one shared state and pauses at each screenful; PageStart must reset it
 * before a new run, or an earlier stop or non-stop still holds.
 */
#include "door/paging.h"

#include "door/door_state.h"
#include "door/more_prompt.h"
#include "door/output.h"

namespace {

constexpr int kDefaultPageRows = 24;
constexpr int kColumns = 80;

struct PagingState {
    int rows = 0;
    bool stopped = false;
    bool nonStop = false;
};

PagingState gPaging;

}  // namespace

int PageRows() { return DoorState.PageLength >= 2 ? DoorState.PageLength : kDefaultPageRows; }

void PageStart() { gPaging = PagingState{}; }

bool PageStopped() { return gPaging.stopped; }

bool PagePrintLn(const String& text) {
    if (gPaging.stopped) return false;
    PrintLn(text);
    if (gPaging.nonStop) return true;
    // Rounds up to whole rows: 81 characters take 2, and an empty line still takes 1.
    gPaging.rows += text.length == 0 ? 1 : (text.length + kColumns - 1) / kColumns;
    if (gPaging.rows < PageRows() - 1) return true;
    gPaging.rows = 0;
    std::uint8_t answer = AskMore();
    gPaging.stopped = answer == kStop;
    gPaging.nonStop = answer == kNonStop;
    return !gPaging.stopped;
}

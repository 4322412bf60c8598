/*
 * Builds padded and framed rows as strings and prints them through the normal output path. Sizes
 * are clamped before anything is drawn, so a box never runs past column 80. With ANSI each box row
 * is placed by a cursor command; without it the rows follow one another behind a margin of blanks,
 * and 'row' has no effect.
 */
#include "door/layout.h"

#include "door/ansi_commands.h"
#include "door/door_state.h"
#include "door/output.h"

namespace {

constexpr int kColumns = 80;

// The PC's line characters of one box style.
struct BoxChars {
    char topLeft, topRight, bottomLeft, bottomRight, across, down;
};

constexpr BoxChars kBoxChars[] = {
    {'\xDA', '\xBF', '\xC0', '\xD9', '\xC4', '\xB3'},  // single
    {'\xC9', '\xBB', '\xC8', '\xBC', '\xCD', '\xBA'},  // double
};

int Clamped(int n, int low, int high) { return n < low ? low : n > high ? high : n; }

// One row of the box: 'left', 'inside' filled to the width, 'right'.
String BoxRow(char left, const String& inside, char fill, int width, char right) {
    // 'inside' is not cut here, so callers keep it within width - 2; the fill stops one short to
    // leave room for the right edge.
    String row;
    TextAppendChar(row, left);
    TextAppend(row, inside);
    while (row.length < width - 1) TextAppendChar(row, fill);
    TextAppendChar(row, right);
    return row;
}

}  // namespace

String RunOf(char ch, int count) {
    String run;
    for (int i = Clamped(count, 0, kTextMax); i > 0; --i) TextAppendChar(run, ch);
    return run;
}

String CenterText(const String& text, int width) {
    int spare = Clamped(width, 0, kTextMax) - text.length;
    if (spare <= 0) return text;
    String centred = RunOf(' ', spare / 2);
    TextAppend(centred, text);
    // The odd blank goes right: "abc" in 8 columns gets 2 before and 3 after.
    TextAppend(centred, RunOf(' ', spare - spare / 2));
    return centred;
}

void PrintCentered(const String& text) {
    int spare = kColumns - text.length;
    String line = RunOf(' ', spare > 0 ? spare / 2 : 0);
    TextAppend(line, text);
    PrintLn(line);
}

void DrawBox(int column, int row, int width, int height, std::uint8_t style, const String& title) {
    const BoxChars& c = kBoxChars[style == kBoxDouble ? 1 : 0];
    column = Clamped(column, 1, kColumns - 1);
    // Column stops at 79 so that the narrowest box, 2 wide, still fits; at column 70 a width of 20
    // becomes 11.
    width = Clamped(width, 2, kColumns - column + 1);
    height = Clamped(height, 2, 24);
    bool ansi = DoorState.GraphicsMode == kAnsiGraphics;
    String top;
    if (title.length > 0 && width >= 5) {
        // The title with a blank each side, within the corners.
        String named = TextJoin(" ", TextSlice(title, 0, width - 4));
        TextAppendChar(named, ' ');
        // Only the left run is made here, as BoxRow fills the rest: "Menu" in a box 20 wide has 6
        // line characters on each side.
        int lead = (width - 2 - named.length) / 2;
        top = RunOf(c.across, lead);
        TextAppend(top, named);
    }
    String margin = RunOf(' ', column - 1);
    for (int i = 0; i < height; ++i) {
        String line = i == 0 ? BoxRow(c.topLeft, top, c.across, width, c.topRight)
                      : i == height - 1 ? BoxRow(c.bottomLeft, String(), c.across, width, c.bottomRight)
                                        : BoxRow(c.down, String(), ' ', width, c.down);
        if (ansi) {
            CursorTo(column, row + i);
            Print(line);
        } else {
            Print(margin);
            PrintLn(line);
        }
    }
    if (ansi) CursorTo(column + 1, row + 1);
}

// The test door: greets the caller, asks for a text, a key and a number,
// repeats each answer and ends. Real doors are written the same way.
#include "app/test_door.h"

#include "doorkit/door.h"

void TestDoor() {
    SetForeground(12);
    PrintLn("Zentrel/3 Test Door");
    PrintLn("");

    Print("Type a String!: ");
    String typed = GetLine();
    PrintLn(TextJoin("You typed: ", typed));

    PrintLn("Press a Key");
    char pressed = static_cast<char>(GetKey());
    PrintLn(TextJoin("You pressed: ", MakeText(&pressed, 1)));

    Print("Enter a Number Between 1 and 300: ");
    std::uint16_t number = KeepLowBits<std::uint16_t>(GetNumber(300));
    PrintLn(TextJoin("You entered : ", IntToText(number)));
    PrintLn("");
    PrintLn("Thanks for chosing Zentrel/3");
}

#include "app/test_door.h"
#include "door/exits.h"
#include "door/startup.h"
#include "platform/program.h"

int main(int argc, char** argv) {
    PlatformStart(argc, argv);
    DoorStartSequence();
    TestDoor();
    DoorEnd();
}

/*
 * Starts the platform, then runs the test door between DoorStartSequence and DoorEnd.
 */
#include "app/test_door.h"
#include "doorkit/door.h"

int main(int argc, char** argv) {
    PlatformStart(argc, argv);
    DoorStartSequence();
    TestDoor();
    DoorEnd();
}

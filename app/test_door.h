#pragma once

// The test door's script, run after the start-up.
void TestDoor();

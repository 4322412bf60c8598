// A fresh emulated PC for each serial test, the world reset: chips at
// power-on, every endpoint none, the heap and the driver's tables reset.
// The test attaches the endpoints and starts the bus it needs.
#pragma once

#include <gtest/gtest.h>

#include "comm/line_wait.h"
#include "comm/uart_driver.h"
#include "platform/host/endpoint.h"
#include "platform/host/heap.h"
#include "platform/host/idle.h"
#include "platform/pc/bus.h"
#include "support/world_reset.h"

class SerialWorld : public ::testing::Test {
protected:
    void SetUp() override { Fresh(); }
    void TearDown() override { Fresh(); }
    // For each row of a table.
    static void Fresh() { WorldReset(); }
};

// A fresh emulated PC for each serial test: chips at power-on, every
// endpoint none, the heap and the driver's tables reset.
#pragma once

#include <gtest/gtest.h>

#include "comm/line_wait.h"
#include "comm/uart_driver.h"
#include "platform/host/endpoint.h"
#include "platform/host/heap.h"
#include "platform/host/idle.h"
#include "platform/pc/bus.h"

class SerialWorld : public ::testing::Test {
protected:
    void SetUp() override { Fresh(); }
    void TearDown() override {
        BusStop();
        UartRelease();
        Fresh();
    }
    static void Fresh() {
        BusStop();
        EndpointsClose();
        PcReset();
        HeapReset(kDefaultHeapBytes);
        HostIdleStart();  // the waits' sleeps end when the line moves
        UartStartup();
        LineKeysReset();
    }
};

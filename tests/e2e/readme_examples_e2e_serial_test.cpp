// The README's commands that can run on this machine's loopback, run as
// written from a copy of examples/ beside the built door (only the port
// number changes, to one that is free); each must still stand in the README,
// and none may leave a file the checkout would see.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/caller_line.h"
#include "support/endpoint_pump.h"
#include "support/screen_cells.h"
#include "support/tmux_harness.h"

namespace {

namespace fs = std::filesystem;

// The README with each line break inside a paragraph read as a blank, as
// a command in running text may be broken over two lines.
std::string Readme() {
    std::ifstream in(fs::path(DOORKIT_SOURCE_DIR) / "README.md");
    std::stringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    for (char& c : text)
        if (c == '\n') c = ' ';
    return text;
}

std::string WithPort(std::string command, int port) {
    for (std::size_t at; (at = command.find("2323")) != std::string::npos;)
        command.replace(at, 4, std::to_string(port));
    return command;
}

// True once something listens on 'port' of the loopback (socat says nothing
// when it does), without taking the one connection it serves.
bool WaitForListener(int port, int timeoutMs = 10000) {
    char hex[8];
    std::snprintf(hex, sizeof hex, ":%04X ", port);
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
        for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
            std::ifstream in(table);
            std::string line;
            while (std::getline(in, line)) {
                std::istringstream fields(line);
                std::string slot, local, remote, state;
                fields >> slot >> local >> remote >> state;
                if ((local + " ").find(hex) != std::string::npos && state == "0A") return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

// What 'command' printed, stdout and stderr.
std::string Output(const std::string& command) {
    std::string out;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    char buf[512];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

class ReadmeExample : public ::testing::Test {
protected:
    // A fresh clone's layout: examples/, scripts/ and the ignore list
    // committed, and build/testdoor beside them.
    void SetUp() override {
        root_ = MakeScratchDir();
        for (const char* part : {"examples", "scripts", ".gitignore"})
            fs::copy(fs::path(DOORKIT_SOURCE_DIR) / part, fs::path(root_) / part, fs::copy_options::recursive);
        fs::create_directories(fs::path(root_) / "build");
        fs::create_symlink(DOORKIT_TESTDOOR, fs::path(root_) / "build" / "testdoor");
        std::string git = "cd " + root_ + " && git -c user.name=sysop -c user.email=sysop@localhost ";
        ASSERT_EQ(Output(git + "init -q && " + git + "add -A && " + git + "commit -qm clone"), "");
        ASSERT_EQ(Output("cd " + root_ + " && git status --porcelain"), "");
    }
    void TearDown() override {
        for (DoorRun* r : {&door_, &client_})
            if (!r->socket.empty()) StopDoor(*r);
        EXPECT_EQ(Output("cd " + root_ + " && git status --porcelain --ignored=no"), "") << "left in the checkout";
        fs::remove_all(root_);
    }
    // Runs 'command' as the README has it, in examples/ (or the clone's top
    // folder), with 2323 made 'port'.
    void Run(const std::string& command, int port, const std::string& folder = "/examples") {
        ASSERT_NE(Readme().find(command), std::string::npos) << command;
        door_ = StartProgram({"sh", "-c", "cd " + root_ + folder + " && " + WithPort(command, port) +
                                             "; echo \"exit code $?\"; sleep 60"});
    }
    // The test door's whole script, typed by a telnet client on 'port'.
    void CallInWithTelnet(int port) {
        client_ = StartProgram({"telnet", "127.0.0.1", std::to_string(port)});
        ASSERT_TRUE(WaitForText(client_, "Type a String!: ", 10000)) << ScreenText(client_);
        TypeText(client_, "hello");
        SendKeys(client_, "Enter");
        ASSERT_TRUE(WaitForText(client_, "You typed: hello")) << ScreenText(client_);
        std::string screen = ScreenText(client_);
        EXPECT_NE(screen.find("Type a String!: hello\nYou typed: hello\n"), std::string::npos)
            << "one echo, and Enter one key\n" << screen;
        SendKeys(client_, "k");
        TypeText(client_, "42");
        SendKeys(client_, "Enter");
        EXPECT_TRUE(WaitForText(client_, "Thanks for chosing Zentrel/3")) << ScreenText(client_);
    }

    std::string root_;
    DoorRun door_;
    DoorRun client_;
};

TEST_F(ReadmeExample, ListenLinesTakeATelnetCallerWithTheSampleDropFile) {
    for (const char* command : {"DOORKIT_COM1=listen:0.0.0.0:2323 ../build/testdoor",
                                "DOORKIT_COM1=listen:127.0.0.1:2323 DOORKIT_COM1_CHARSET=utf8 ../build/testdoor",
                                "DOORKIT_COM1=listen::2323 ../build/testdoor /F"}) {
        SCOPED_TRACE(command);
        int port = FreeTcpPort();
        Run(command, port);
        ASSERT_TRUE(WaitForText(door_, "waits for a caller", 10000)) << ScreenText(door_);
        CallInWithTelnet(port);
        EXPECT_TRUE(WaitForText(door_, "exit code 0")) << ScreenText(door_);
        TearDown();
        SetUp();
    }
}

TEST_F(ReadmeExample, SocatLineGivesATelnetCallerOneEcho) {
    int port = FreeTcpPort();
    Run("socat TCP-LISTEN:2323,reuseaddr EXEC:'env DOORKIT_COM1=stdio DOORKIT_COM1_TELNET=1 ../build/testdoor'", port);
    ASSERT_TRUE(WaitForListener(port)) << ScreenText(door_);
    CallInWithTelnet(port);
    EXPECT_TRUE(WaitForText(door_, "exit code 0")) << ScreenText(door_);
}

TEST_F(ReadmeExample, HeadlessLocalRunReadsItsKeysFromThePipe) {
    Run("printf 'hello\\rk42\\r' | DOORKIT_CONSOLE=headless ../build/testdoor /L", 0);
    EXPECT_TRUE(WaitForText(door_, "exit code 0")) << ScreenText(door_);
}

TEST_F(ReadmeExample, APipedCallerOnStdioShowsWhatTheDoorSaid) {
    Run("(sleep 2; printf 'hello\\rk42\\r'; sleep 2) | DOORKIT_COM1=stdio ../build/testdoor | cat -v", 0);
    ASSERT_TRUE(WaitForText(door_, "Thanks for chosing Zentrel/3", 15000)) << ScreenText(door_);
    std::string screen = ScreenText(door_);
    for (const char* said : {"Zentrel/3 Test Door", "Type a String!: hello^M", "You typed: hello",
                             "You pressed: k", "You entered : 42"})
        EXPECT_NE(screen.find(said), std::string::npos) << said << "\n" << screen;
    EXPECT_TRUE(WaitForText(door_, "exit code 0")) << ScreenText(door_);
}

// The local logon is left by Enter, and F10 ejects the sysop's own call.
TEST_F(ReadmeExample, AFolderWithoutADropFileShowsTheLocalLogon) {
    Run("mkdir -p build/try && cp examples/DOOR.CTL examples/DROP.INI build/try && cd build/try && ../testdoor", 0, "");
    ASSERT_TRUE(WaitForText(door_, "Local Logon")) << ScreenText(door_);
    SendKeys(door_, "Enter");
    ASSERT_TRUE(WaitForText(door_, "Type a String!: ")) << ScreenText(door_);
    SendKeys(door_, "F10");
    EXPECT_TRUE(WaitForText(door_, "The SYSOP has terminated this Door!")) << ScreenText(door_);
    EXPECT_TRUE(WaitForText(door_, "exit code 0")) << ScreenText(door_);
}

TEST_F(ReadmeExample, MakeRunWithATelnetCallerSaysWhereToDial) {
    ASSERT_NE(Readme().find("make run CALLER=telnet"), std::string::npos);
    int port = FreeTcpPort();
    // What the make target runs, from a clone's top folder.
    door_ = StartProgram({"sh", "-c", "cd " + root_ + " && scripts/run-door.sh build telnet " + std::to_string(port) +
                                         "; echo \"exit code $?\"; sleep 60"});
    ASSERT_TRUE(WaitForText(door_, "run: the caller dials in with: telnet 127.0.0.1 " + std::to_string(port), 10000))
        << ScreenText(door_);
    ASSERT_TRUE(WaitForText(door_, "waits for a caller", 10000)) << ScreenText(door_);
    CallInWithTelnet(port);
    EXPECT_TRUE(WaitForText(door_, "exit code 0")) << ScreenText(door_);
}

}  // namespace

// The local drop files of every shipped format (tests/config/fixtures/), with
// the caller each one names as the status line shows it.
#pragma once

#include <string>

struct LocalDropFixture {
    const char* variant;     // the fixture's folder
    const char* file;        // the drop file's name in it
    const char* type;        // the BBS type that reads it
    const char* callerName;  // first and last name as the status line starts
};

constexpr int kLocalDropFixtureCount = 5;
extern const LocalDropFixture kLocalDropFixtures[kLocalDropFixtureCount];

// The fixture's drop file, relative to the source tree.
std::string FixtureFile(const LocalDropFixture& fixture);

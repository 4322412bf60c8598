/*
 * Holds the table of local drop files and joins a row's folder and file name into a path, such as
 * tests/config/fixtures/door32-local/DOOR32.SYS.
 */
#include "support/drop_fixtures.h"

const LocalDropFixture kLocalDropFixtures[kLocalDropFixtureCount] = {
    {"doorsys52-local", "DOOR.SYS", "DOORSYS", "SARA LOCKE"},
    {"doorsys31-local", "DOOR.SYS", "DOORSYS", "MARY JONES"},
    {"dorinfo-local", "DORINFO1.DEF", "DORINFO", "SARA LOCKE"},
    {"door32-local", "DOOR32.SYS", "DOOR32", "Sara Locke"},
    {"sfdoors-local", "SFDOORS.DAT", "SFDOORS", "SARA LOCKE"},
};

std::string FixtureFile(const LocalDropFixture& fixture) {
    return std::string("tests/config/fixtures/") + fixture.variant + "/" + fixture.file;
}

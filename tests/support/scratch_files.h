// Scratch files for tests that read files through the platform.
#pragma once

#include <string>

// A fresh, empty scratch directory under the system's temporary one; the
// test removes it (StopDoor does for a door run's own).
std::string MakeScratchDir();

// Writes 'bytes' to 'path', creating directories on the way.
void WriteFileBytes(const std::string& path, const std::string& bytes);

// The whole file at 'path' as bytes; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// Makes a fresh directory the current one for the life of the record and
// returns to the previous one (removing the scratch directory) afterwards.
struct ScopedScratchDir {
    ScopedScratchDir();
    ~ScopedScratchDir();
    std::string path;
    std::string previous;
};

// File names as a DOS user gives them, found on a file system that minds
// case: as given first, then with backslashes as separators and each
// component matched without regard to case.
#pragma once

#include <string>

// The path of the existing file or folder 'given' names; empty when none.
std::string HostFindName(const std::string& given);
// The path a new file named 'given' takes: an existing file of that name in
// any case, else the given last component in the folder found for the rest;
// empty when the folder is not there.
std::string HostNewName(const std::string& given);

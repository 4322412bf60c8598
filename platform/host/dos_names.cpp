/*
 * Resolves a path one component at a time, looking each name up in the directory found so far and
 * building the result from the spelling on disk. HostNewName tries the whole path through
 * HostFindName first, and only when that finds nothing resolves the folder alone and appends the
 * last component as given.
 */
#include "platform/host/dos_names.h"

#include <dirent.h>
#include <strings.h>

namespace {

// Finds 'name' in 'dir' without regard to case; empty when absent.
std::string MatchComponent(const std::string& dir, const std::string& name) {
    // An empty 'dir' is the start of a relative path, so the search begins in the current
    // directory.
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) return std::string();
    std::string found;
    while (dirent* e = readdir(d)) {
        if (strcasecmp(e->d_name, name.c_str()) == 0) {
            found = e->d_name;
            if (found == name) break;  // an exact match wins over a case variant
        }
    }
    closedir(d);
    return found;
}

std::string Slashes(const std::string& given) {
    std::string path = given;
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

}  // namespace

std::string HostFindName(const std::string& given) {
    std::string path = Slashes(given);
    std::string resolved;
    std::size_t pos = 0;
    if (!path.empty() && path[0] == '/') {
        resolved = "/";
        pos = 1;
    }
    while (pos <= path.size()) {
        std::size_t slash = path.find('/', pos);
        std::string part = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        // Without another slash, pos moves one past size() to end the loop; a trailing slash
        // leaves pos at size(), giving one empty part that is skipped.
        pos = slash == std::string::npos ? path.size() + 1 : slash + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // Kept in the path rather than folded away: "A\..\b" becomes "a/../b" when the entries
            // are a and b.
            resolved += resolved.empty() || resolved.back() == '/' ? ".." : "/..";
            continue;
        }
        std::string match = MatchComponent(resolved, part);
        if (match.empty()) return std::string();
        if (!resolved.empty() && resolved.back() != '/') resolved += '/';
        resolved += match;
    }
    return resolved;
}

std::string HostNewName(const std::string& given) {
    std::string existing = HostFindName(given);
    if (!existing.empty()) return existing;
    std::string path = Slashes(given);
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return path;
    std::string last = path.substr(slash + 1);
    if (last.empty()) return std::string();
    // The folder part would be empty here, which HostFindName answers as not found, so a new name
    // directly under the root returns early.
    if (slash == 0) return path;
    std::string folder = HostFindName(path.substr(0, slash));
    if (folder.empty()) return std::string();
    return folder + (folder.back() == '/' ? "" : "/") + last;
}

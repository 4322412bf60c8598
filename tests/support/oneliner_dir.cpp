/*
 * Makes a folder for the one-liner example, starts the program in it through a shell and splits a
 * file into lines. The path from MakeOneLinerDir goes to StartOneLiner, while FileLines takes the
 * path of the file itself.
 */
#include "support/oneliner_dir.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/scratch_files.h"

std::string MakeOneLinerDir() {
    std::string dir = MakeScratchDir();
    std::filesystem::path source(DOORKIT_SOURCE_DIR);
    for (const char* f : {"DOOR.CTL", "NEWS.ANS", "NEWS.ASC"})
        std::filesystem::copy_file(source / "examples" / "oneliner" / f, std::filesystem::path(dir) / f);
    std::filesystem::copy_file(source / "examples" / "DROP.INI", std::filesystem::path(dir) / "DROP.INI");
    return dir;
}

DoorRun StartOneLiner(const std::string& dir, const std::vector<std::string>& env, const std::vector<std::string>& args) {
    // Single quotes carry blanks through the shell unchanged, so no value may hold one itself. The
    // exec puts the program in the shell's place.
    std::string command = "cd '" + dir + "' && exec env";
    for (const auto& e : env) command += " '" + e + "'";
    command += " '" DOORKIT_ONELINER "'";
    for (const auto& a : args) command += " '" + a + "'";
    return StartProgram({"sh", "-c", command});
}

std::vector<std::string> FileLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find("\r\n", pos);
        if (end == std::string::npos) {
            // "a\r\nb" gives "a" and "<cut>b"; a bare LF stays inside its line.
            lines.push_back("<cut>" + text.substr(pos));
            break;
        }
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

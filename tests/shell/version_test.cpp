// The version the program file carries: the package-metadata note that distributions read.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/xserver.h"

namespace {

// What `readelf -n` tells of the program's notes.
std::string ProgramNotes() {
    // -W keeps each note on one line. The quotes keep a path containing blanks as one argument.
    // 2>&1 puts readelf's own errors into the text that the failure messages print.
    const std::string command = "readelf -nW '" + testsupport::ProgramPath() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    // No pipe gives empty text, so the section lookup below fails and prints nothing useful.
    if (!pipe) return {};
    std::string out;
    char chunk[4096];
    // n is read until fread returns 0, at end of output or on error.
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
    pclose(pipe);
    return out;
}

TEST(Version, TheProgramFileCarriesItsVersionInAPackageNote) {
    const std::string notes = ProgramNotes();
    // Everything before the .note.package header is cut off, so an FDO string in an earlier note
    // cannot satisfy the checks.
    const std::size_t section = notes.find("Displaying notes found in: .note.package");
    ASSERT_NE(section, std::string::npos) << notes;
    const std::string package = notes.substr(section);
    EXPECT_NE(package.find("FDO"), std::string::npos) << package;
    EXPECT_NE(package.find("FDO_PACKAGING_METADATA"), std::string::npos) << "type 0xcafe1a7e\n" << package;
    EXPECT_NE(package.find(R"({"type":"bin","name":"tavirmo","version":"1.00.0003"})"), std::string::npos)
        << package;
}

}  // namespace

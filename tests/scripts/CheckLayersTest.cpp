// scripts/check-layers: the include graph between the folders of src/ points one way.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/RunShunt.h"

namespace fs = std::filesystem;

namespace {

ShuntRun CheckLayers(const fs::path& src) {
    return RunCommand(std::string(SHUNT_SOURCE_DIR) + "/scripts/check-layers " + src.string());
}

void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

TEST(CheckLayersTest, TheGameItselfHasNoUpwardInclude) {
    const ShuntRun r = CheckLayers(fs::path(SHUNT_SOURCE_DIR) / "src");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out.find("wrong way"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("board -> pieces"), std::string::npos) << r.out;  // it did read the tree
}

// A tree with one include of each wrong kind among allowed ones: each wrong one is named with
// its file and line, the allowed ones are not, and the check fails.
TEST(CheckLayersTest, NamesEveryIncludeThatPointsTheWrongWay) {
    TempDir dir("layers");
    const fs::path src = dir.path / "src";
    for (const char* header : {"platform/P.h", "input/I.h", "services/S.h", "pieces/K.h", "board/B.h", "screens/C.h",
                               "scenes/N.h", "app/A.h", "server/V.h", "devices/sdl/W.h", "devices/local/L.h", "devices/gl/G.h"})
        Write(src / header, "#pragma once\n");
    Write(src / "pieces/Up.cpp", "#include \"pieces/K.h\"\n#include \"services/S.h\"\n#include \"screens/C.h\"\n");
    Write(src / "platform/Up.cpp", "#include <vector>\n#include \"board/B.h\"\n");
    Write(src / "devices/sdl/Side.cpp", "#include \"platform/P.h\"\n#include \"devices/local/L.h\"\n");
    Write(src / "board/Dev.cpp", "#include \"devices/sdl/W.h\"\n");
    // The window devices share the renderer; the renderer knows no window.
    Write(src / "devices/sdl/Draw.cpp", "#include \"devices/gl/G.h\"\n");
    Write(src / "devices/gl/Back.cpp", "#include \"platform/P.h\"\n#include \"devices/sdl/W.h\"\n");
    Write(src / "app/Fine.cpp", "#include \"devices/sdl/W.h\"\n#include \"scenes/N.h\"\n#include \"input/I.h\"\n");
    Write(src / "main.cpp", "#include \"app/A.h\"\n#include \"devices/local/L.h\"\n");
    // The server stands on the app (it replays games); nothing stands on the server.
    Write(src / "server/Ok.cpp", "#include \"app/A.h\"\n#include \"scenes/N.h\"\n");
    Write(src / "app/Server.cpp", "#include \"server/V.h\"\n");

    const ShuntRun r = CheckLayers(src);
    EXPECT_EQ(r.exitCode, 1) << r.out;
    for (const char* wrong : {"pieces/Up.cpp:3 includes \"screens/C.h\"", "platform/Up.cpp:2 includes \"board/B.h\"",
                              "devices/sdl/Side.cpp:2 includes \"devices/local/L.h\"",
                              "board/Dev.cpp:1 includes \"devices/sdl/W.h\"",
                              "devices/gl/Back.cpp:2 includes \"devices/sdl/W.h\"",
                              "app/Server.cpp:1 includes \"server/V.h\""})
        EXPECT_NE(r.out.find(std::string("wrong way: ") + wrong), std::string::npos) << wrong << "\n" << r.out;
    EXPECT_EQ(r.out.find("Fine.cpp"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Draw.cpp"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("server/Ok.cpp"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("main.cpp:"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("pieces/Up.cpp:2"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("app -> devices/sdl (1)"), std::string::npos) << r.out;
}

}  // namespace

// The source tree is built in floors: a file includes its own folder or the folders
// below it, never one above. Read from the `#include "…"` lines of every file of src/.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// Bottom to top.
constexpr std::array<const char*, 8> floors { "foundation", "state", "engine", "kick", "ui", "widgets", "editor", "resources" };

int floor_of (const std::string& folder)
{
    const auto it = std::find (floors.begin(), floors.end(), folder);
    return it == floors.end() ? -1 : (int) std::distance (floors.begin(), it);
}

// The embedded data may be read from any floor; the plug-in's entry point makes the editor.
bool may_include (const std::string& file, const std::string& included)
{
    return included.rfind ("resources/", 0) == 0 || (file == "kick/VornProcessor.cpp" && included == "editor/VornUi.h");
}

// One line per offending include: "<file>: <include>", or "<file>: in no floor" for a
// file outside the floors. Paths are relative to `root`, sorted.
std::vector<std::string> find_upward_includes (const fs::path& root)
{
    static const std::regex include_line (R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator (root))
    {
        const auto extension = entry.path().extension();
        if (! entry.is_regular_file() || (extension != ".h" && extension != ".cpp"))
            continue;
        const auto file = entry.path().lexically_relative (root).generic_string();
        const auto own_floor = floor_of (file.substr (0, file.find ('/')));
        if (own_floor < 0)
        {
            found.push_back (file + ": in no floor");
            continue;
        }
        std::ifstream in (entry.path());
        std::string line;
        std::smatch match;
        while (std::getline (in, line))
        {
            if (! std::regex_search (line, match, include_line))
                continue;
            const std::string included = match[1];
            const auto slash = included.find ('/');
            if (slash == std::string::npos)
                continue; // beside the file: its own folder
            const auto included_floor = floor_of (included.substr (0, slash));
            if (included_floor > own_floor && ! may_include (file, included))
                found.push_back (file + ": " + included);
        }
    }
    std::sort (found.begin(), found.end());
    return found;
}

std::string joined (const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += "  " + line + "\n";
    return text;
}

TEST (IncludeFloors, NoFileOfTheSourceTreeIncludesAFolderAboveItsOwn)
{
    const fs::path root { KETTRIMA_SOURCE_DIR };
    ASSERT_TRUE (fs::is_directory (root / "foundation")) << root;
    const auto found = find_upward_includes (root);
    EXPECT_TRUE (found.empty()) << "Includes of a floor above the file's own (order: foundation state engine "
                                   "kick ui widgets editor resources):\n"
                                << joined (found);
}

// A tree of a few files shows the check catches what it must and passes the rest.
TEST (IncludeFloors, TheCheckFindsUpwardIncludesAndFilesOutsideTheFloors)
{
    const auto root = fs::temp_directory_path() / ("kettrima_floors_" + std::to_string ((long long) ::getpid()));
    fs::remove_all (root);
    const auto write = [&root] (const std::string& file, const std::string& text)
    {
        fs::create_directories ((root / file).parent_path());
        std::ofstream (root / file) << text;
    };
    write ("foundation/Low.h", "#pragma once\n#include <vector>\n#include \"foundation/Other.h\"\n");
    write ("foundation/Bad.cpp", "#include \"foundation/Low.h\"\n  #  include \"kick/TheKick.h\" // upward\n");
    write ("state/Deep.h", "#include \"engine/Engine.h\"\n");
    write ("ui/sub/Section.cpp", "#include \"ui/other/Thing.h\"\n#include \"state/Deep.h\"\n#include \"Beside.h\"\n");
    write ("widgets/Knob.cpp", "#include \"resources/data.h\"\n#include \"editor/Editor.h\"\n");
    write ("kick/VornProcessor.cpp", "#include \"editor/VornUi.h\"\n#include \"editor/Other.h\"\n");
    write ("stray/Lost.h", "#pragma once\n");
    write ("foundation/notes.txt", "#include \"editor/VornUi.h\"\n");

    const std::vector<std::string> expected {
        "foundation/Bad.cpp: kick/TheKick.h",
        "kick/VornProcessor.cpp: editor/Other.h",
        "state/Deep.h: engine/Engine.h",
        "stray/Lost.h: in no floor",
        "widgets/Knob.cpp: editor/Editor.h",
    };
    EXPECT_EQ (find_upward_includes (root), expected);
    fs::remove_all (root);
}
} // namespace

// The source tree is built in floors: a file includes its own folder or the folders
// below it, never one above. Read from the `#include "…"` lines of every file of src/,
// each judged by the file it names.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <system_error>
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

// The file a quoted include names, found as the compiler finds it: beside the including
// file first, then below the source root. Empty when neither place holds one.
std::optional<fs::path> named_file (const fs::path& including_file, const fs::path& root, const std::string& included)
{
    for (const auto& base : { including_file.parent_path(), root })
    {
        std::error_code error;
        const auto candidate = base / included;
        if (fs::is_regular_file (candidate, error))
            return fs::canonical (candidate);
    }
    return std::nullopt;
}

// One line per offending include: "<file>: <include>", followed by the file it names
// when the text spells it otherwise, or by why it is judged as it is; "<file>: in no
// floor" for a file outside the floors. Paths are relative to `root`, sorted.
std::vector<std::string> find_upward_includes (const fs::path& root)
{
    static const std::regex include_line (R"re(^\s*#\s*include\s*"([^"]+)")re");
    const auto real_root = fs::canonical (root);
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
            const auto named = named_file (entry.path(), root, included);
            if (! named)
            {
                found.push_back (file + ": " + included + " (no such file beside it or below the source root)");
                continue;
            }
            const auto relative = named->lexically_relative (real_root);
            if (relative.empty() || *relative.begin() == "..")
            {
                found.push_back (file + ": " + included + " (outside the source tree)");
                continue;
            }
            // Sections count as their folder: the first folder is the floor.
            const auto target = relative.generic_string();
            const auto slash = target.find ('/');
            const auto included_floor = slash == std::string::npos ? -1 : floor_of (target.substr (0, slash));
            if (included_floor < 0)
                found.push_back (file + ": " + included + " (in no floor)");
            else if (included_floor > own_floor && ! may_include (file, target))
                found.push_back (file + ": " + included + (target == included ? "" : " (" + target + ")"));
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

// A source root in a temporary folder, filled by the check's own tests; removed with
// the object. Files are written relative to the root, so "../x" lies outside it.
class ScratchTree
{
public:
    explicit ScratchTree (const std::string& name)
        : _folder (fs::temp_directory_path() / ("kettrima_floors_" + std::to_string ((long long) ::getpid()) + "_" + name))
    {
        fs::remove_all (_folder);
        fs::create_directories (root());
    }

    ~ScratchTree() { fs::remove_all (_folder); }

    fs::path root() const { return _folder / "src"; }

    void write (const std::string& file, const std::string& text) const
    {
        const auto path = (root() / file).lexically_normal();
        fs::create_directories (path.parent_path());
        std::ofstream (path) << text;
    }

private:
    fs::path _folder;
};

// A tree of a few files shows the check catches what it must and passes the rest.
TEST (IncludeFloors, TheCheckFindsUpwardIncludesAndFilesOutsideTheFloors)
{
    const ScratchTree tree ("tree");
    tree.write ("foundation/Low.h", "#pragma once\n#include <vector>\n#include \"foundation/Other.h\"\n");
    tree.write ("foundation/Bad.cpp", "#include \"foundation/Low.h\"\n  #  include \"kick/TheKick.h\" // upward\n");
    tree.write ("state/Deep.h", "#include \"engine/Engine.h\"\n");
    tree.write ("ui/sub/Section.cpp", "#include \"ui/other/Thing.h\"\n#include \"state/Deep.h\"\n#include \"Beside.h\"\n");
    tree.write ("widgets/Knob.cpp", "#include \"resources/data.h\"\n#include \"editor/Editor.h\"\n");
    tree.write ("kick/VornProcessor.cpp", "#include \"editor/VornUi.h\"\n#include \"editor/Other.h\"\n");
    tree.write ("stray/Lost.h", "#pragma once\n");
    tree.write ("foundation/notes.txt", "#include \"editor/VornUi.h\"\n");
    // What the includes above name: a floor is judged by the file an include finds.
    for (const char* file : { "foundation/Other.h", "kick/TheKick.h", "engine/Engine.h", "ui/other/Thing.h", "ui/sub/Beside.h",
                              "resources/data.h", "editor/Editor.h", "editor/VornUi.h", "editor/Other.h" })
        tree.write (file, "#pragma once\n");

    const std::vector<std::string> expected {
        "foundation/Bad.cpp: kick/TheKick.h",
        "kick/VornProcessor.cpp: editor/Other.h",
        "state/Deep.h: engine/Engine.h",
        "stray/Lost.h: in no floor",
        "widgets/Knob.cpp: editor/Editor.h",
    };
    EXPECT_EQ (find_upward_includes (tree.root()), expected);
}

// One include each, judged by the file it names: beside the including file first, then
// below the source root, its path normalised, whatever the text spells.
TEST (IncludeFloors, TheCheckJudgesTheFileAnIncludeNames)
{
    struct Case
    {
        const char* what;
        const char* file;                  // below the source root, holding the one include
        const char* include;               // the text between the quotes
        std::vector<std::string> present;  // the other files, relative to the source root
        std::vector<std::string> expected; // sorted
    };
    const std::string no_file = " (no such file beside it or below the source root)";
    const std::vector<Case> cases {
        { "up a folder into a floor above", "foundation/Low.cpp", "../editor/VornUi.h", { "editor/VornUi.h" },
          { "foundation/Low.cpp: ../editor/VornUi.h (editor/VornUi.h)" } },
        { "its own folder, spelt with ./", "foundation/Low.cpp", "./Other.h", { "foundation/Other.h" }, {} },
        { "a section's parent folder", "ui/layouts/Row.cpp", "../Frame.h", { "ui/Frame.h" }, {} },
        { "a floor below, through the section's parent", "ui/layouts/Row.cpp", "../../state/Tree.h", { "state/Tree.h" }, {} },
        { "a section beside the file", "kick/Model.cpp", "render/Render.h", { "kick/render/Render.h" }, {} },
        { "a floor above, from a section", "kick/render/Render.cpp", "../../editor/Ui.h", { "editor/Ui.h" },
          { "kick/render/Render.cpp: ../../editor/Ui.h (editor/Ui.h)" } },
        { "a path of . and .. that ends a floor above", "state/Tree.cpp", "../state/./../kick/Model.h", { "kick/Model.h" },
          { "state/Tree.cpp: ../state/./../kick/Model.h (kick/Model.h)" } },
        { "the file beside comes before the root's", "widgets/Knob.cpp", "editor/Look.h",
          { "widgets/editor/Look.h", "editor/Look.h" }, {} },
        { "out of the source tree and back into a floor below", "engine/Hub.cpp", "../../src/state/Tree.h",
          { "state/Tree.h" }, {} },
        { "out of the source tree", "foundation/Low.cpp", "../../tests/Helper.h", { "../tests/Helper.h" },
          { "foundation/Low.cpp: ../../tests/Helper.h (outside the source tree)" } },
        { "a relative path naming no file", "foundation/Low.cpp", "../foundation/Gone.h", {},
          { "foundation/Low.cpp: ../foundation/Gone.h" + no_file } },
        { "a root path naming no file", "editor/Ui.cpp", "state/Gone.h", {}, { "editor/Ui.cpp: state/Gone.h" + no_file } },
        { "the processor's one include upwards, spelt relatively", "kick/VornProcessor.cpp", "../editor/VornUi.h",
          { "editor/VornUi.h" }, {} },
        { "the embedded data, from a section", "ui/layouts/Row.cpp", "../../resources/Logo.h", { "resources/Logo.h" }, {} },
        { "a folder of no floor", "engine/Hub.cpp", "../stray/Lost.h", { "stray/Lost.h" },
          { "engine/Hub.cpp: ../stray/Lost.h (in no floor)", "stray/Lost.h: in no floor" } },
        { "the source root itself", "engine/Hub.cpp", "../Top.h", { "Top.h" },
          { "Top.h: in no floor", "engine/Hub.cpp: ../Top.h (in no floor)" } },
    };
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (std::string (c.file) + " includes \"" + c.include + "\": " + c.what);
        const ScratchTree tree (std::to_string (i));
        tree.write (c.file, std::string ("#include \"") + c.include + "\"\n");
        for (const auto& file : c.present)
            tree.write (file, "#pragma once\n");
        EXPECT_EQ (find_upward_includes (tree.root()), c.expected);
    }
}
} // namespace

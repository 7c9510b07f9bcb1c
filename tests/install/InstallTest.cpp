// The app installed as a person installs it, `cmake --install <build> --prefix P` into a folder of
// the test's own, then started from P alone: a mount namespace of the test's own lays empty
// folders over the source and build trees, so that whatever the installed programs read must
// come from P. velmora launches headless into the loading screen (on the bundle's demo
// settings, with the network switched off, so no catalog is reached) and draws it; Orvessa
// runs from inside the bundle; the desktop entry passes desktop-file-validate and names the
// installed program and an installed icon, also for a prefix that needs quoting.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/TemporaryFolder.h"
#include "tests/support/ViewTree.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using testsupport::collect;

const fs::path kSource = VELMORA_SOURCE_DIR;
const fs::path kBuild = VELMORA_BINARY_DIR;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs `argv` (looked up on PATH) with this process's environment changed by `changes` (an
// empty value removes the variable), standard input from `input` (or /dev/null) and both outputs
// into `output`. The exit status, or -1 when it did not exit normally.
int run(const std::vector<std::string>& argv, const fs::path& output,
        const std::map<std::string, std::optional<std::string>>& changes = {},
        const std::optional<fs::path>& input = std::nullopt) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (!changes.count(entry.substr(0, entry.find('=')))) env.push_back(entry);
    }
    for (const auto& [name, value] : changes)
        if (value) env.push_back(name + "=" + *value);
    std::vector<char*> args, vars;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    for (const auto& v : env) vars.push_back(const_cast<char*>(v.c_str()));
    args.push_back(nullptr);
    vars.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input ? input->c_str() : "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), vars.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

bool onPath(const std::string& program) {
    return std::system(("command -v " + program + " > /dev/null 2>&1").c_str()) == 0;
}

// Width and height of a PNG file, from its header.
std::optional<std::pair<int, int>> pngSize(const fs::path& path) {
    const std::string bytes = readFile(path);
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return std::nullopt;
    auto number = [&](std::size_t at) {
        int value = 0;
        for (std::size_t i = at; i < at + 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[i]);
        return value;
    };
    return std::make_pair(number(16), number(20));
}

// The value of `key` in the [Desktop Entry] group.
std::optional<std::string> desktopValue(const std::string& entry, const std::string& key) {
    const std::string prefix = "\n" + key + "=";
    const auto at = ("\n" + entry).find(prefix);
    if (at == std::string::npos) return std::nullopt;
    const auto start = at + prefix.size() - 1;
    return entry.substr(start, entry.find('\n', start) - start);
}

// The program of an Exec value, read as a desktop entry's launcher reads it: the string escapes
// first, then one argument, quoted or not, then %% as %.
std::string execProgram(const std::string& exec) {
    std::string unescaped;
    for (std::size_t i = 0; i < exec.size(); ++i)
        unescaped += exec[i] == '\\' && i + 1 < exec.size() ? exec[++i] : exec[i];
    std::string program;
    if (!unescaped.empty() && unescaped[0] == '"') {
        for (std::size_t i = 1; i < unescaped.size() && unescaped[i] != '"'; ++i)
            program += unescaped[i] == '\\' && i + 1 < unescaped.size() ? unescaped[++i] : unescaped[i];
    } else {
        program = unescaped.substr(0, unescaped.find(' '));
    }
    std::string out;
    for (std::size_t i = 0; i < program.size(); ++i) {
        out += program[i];
        if (program[i] == '%' && i + 1 < program.size() && program[i + 1] == '%') ++i;
    }
    return out;
}

class InstalledApp : public ::testing::Test {
protected:
    // Installs the build tree into `prefix`; the installer's output on failure.
    static std::string install(const fs::path& prefix, const fs::path& log) {
        const int status = run({VELMORA_CMAKE_COMMAND, "--install", kBuild.string(), "--prefix", prefix.string()}, log);
        return status == 0 ? "" : "cmake --install failed:\n" + readFile(log);
    }

    // Runs `argv` with the source and build trees hidden under empty folders, from the test's
    // folder, with the environment the app would have on a desktop: none of the variables that
    // point the programs at the source or build tree, HOME in the test's folder. The sanitizer
    // settings the test program hands on name suppression files of the source tree: they are
    // copied here and named here.
    int runHidden(const std::vector<std::string>& argv, const fs::path& output,
                  const std::optional<fs::path>& input = std::nullopt) {
        fs::create_directories(folder_ / "scripts");
        for (const char* name : {"lsan-suppressions.txt", "tsan-suppressions.txt"})
            fs::copy_file(kSource / "scripts" / name, folder_ / "scripts" / name, fs::copy_options::overwrite_existing);
        std::map<std::string, std::optional<std::string>> env = {{"VELMORA_RESOURCES", std::nullopt},
                                                                 {"VELMORA_APP_BUNDLE", std::nullopt},
                                                                 {"VELMORA_SETTINGS", std::nullopt},
                                                                 {"XDG_CONFIG_HOME", std::nullopt},
                                                                 {"XDG_DATA_HOME", std::nullopt},
                                                                 {"DISPLAY", std::nullopt},
                                                                 {"WAYLAND_DISPLAY", std::nullopt},
                                                                 {"HOME", (folder_ / "home").string()},
                                                                 {"LANGUAGE", "en"},
                                                                 {"VELMORA_DATA_DIR", (folder_ / "data").string()},
                                                                 {"XDG_RUNTIME_DIR", (folder_ / "run").string()}};
        for (const char* name : {"LSAN_OPTIONS", "TSAN_OPTIONS"}) {
            if (const char* value = std::getenv(name)) {
                std::string options = value;
                const std::string from = (kSource / "scripts").string(), to = (folder_ / "scripts").string();
                for (auto at = options.find(from); at != std::string::npos; at = options.find(from, at + to.size()))
                    options.replace(at, from.size(), to);
                env[name] = options;
            }
        }
        // The deeper tree goes first, so that the other still exists when it is covered.
        std::vector<fs::path> hidden = {kSource, kBuild};
        if (kBuild.string().rfind(kSource.string(), 0) == 0) std::swap(hidden[0], hidden[1]);
        std::vector<std::string> command = {
            "unshare",
            "--user",
            "--map-root-user",
            "--mount",
            "sh",
            "-c",
            "mount -t tmpfs velmora-hidden \"$1\" && mount -t tmpfs velmora-hidden \"$2\" && cd \"$3\" && shift 3 && "
            "exec \"$@\"",
            "sh",
            hidden[0].string(),
            hidden[1].string(),
            folder_.path().string()};
        command.insert(command.end(), argv.begin(), argv.end());
        return run(command, output, env, input);
    }

    void SetUp() override {
        fs::create_directories(folder_ / "home");
        fs::create_directories(folder_ / "run");
        if (run({"unshare", "--user", "--map-root-user", "--mount", "true"}, folder_ / "unshare.log") != 0)
            GTEST_SKIP() << "cannot make a mount namespace to hide the source and build trees: "
                         << readFile(folder_ / "unshare.log");
    }

    testsupport::TemporaryFolder folder_{"install"};
};

TEST_F(InstalledApp, VelmoraAndOrvessaRunFromThePrefixAlone) {
    const fs::path prefix = folder_ / "prefix";
    ASSERT_EQ(install(prefix, folder_ / "install.log"), "");
    const fs::path bundle = prefix / "lib" / "velmora" / "Velmora.app";
    EXPECT_TRUE(fs::is_regular_file(bundle / "Info.plist"));
    EXPECT_TRUE(fs::is_regular_file(bundle / "PlugIns" / "Orvessa.appex" / "Info.plist"));

    // Offline, the bundle's demo settings reach no catalog: the loading screen waits and draws.
    const fs::path log = folder_ / "velmora.log";
    const int status = runHidden({"env", "VELMORA_NETWORK=offline", (prefix / "bin" / "velmora").string(), "--headless",
                                  "--out", (folder_ / "out").string(), "--screenshot", (folder_ / "shot.png").string(),
                                  "--dump-view-tree", (folder_ / "tree.json").string()},
                                 log);
    const std::string output = readFile(log);
    ASSERT_EQ(status, 0) << output;
    EXPECT_EQ(pngSize(folder_ / "shot.png"), std::make_pair(1170, 2532)) << output;
    // Everything it reads at launch came from the bundle: the scene manifest, the settings, the
    // assets, the fonts (a missing font stops the program) and the strings.
    for (const char* complaint : {"Scene manifest not used", "settings:", "assets:", "fonts:"})
        EXPECT_EQ(output.find(complaint), std::string::npos) << complaint << " in:\n" << output;
    const auto tree = nlohmann::json::parse(readFile(folder_ / "tree.json"), nullptr, false);
    std::vector<nlohmann::json> views;
    collect(tree, views);
    EXPECT_TRUE(std::any_of(views.begin(), views.end(), [](const nlohmann::json& v) {
        return v.value("controller", "") == "IntricateProgressLoaderViewController";
    })) << tree.dump(1);
    EXPECT_TRUE(std::any_of(views.begin(), views.end(), [](const nlohmann::json& v) {
        return v.value("id", "") == "loading.title" && v.value("text", "") == "Loading";
    })) << tree.dump(1);

    std::ofstream(folder_ / "request.json") << R"({"identifier":"n1","title":"Lap record"})"
                                            << "\n";
    ASSERT_EQ(runHidden({(bundle / "PlugIns" / "Orvessa.appex" / "orvessa").string()}, folder_ / "orvessa.log",
                        folder_ / "request.json"),
              0)
        << readFile(folder_ / "orvessa.log");
    EXPECT_NE(readFile(folder_ / "orvessa.log").find(R"("title":"Lap record [modified]")"), std::string::npos)
        << readFile(folder_ / "orvessa.log");
}

TEST_F(InstalledApp, DesktopEntryIsValidAndNamesTheInstalledProgramAndIcon) {
    ASSERT_TRUE(onPath("desktop-file-validate")) << "desktop-file-validate is missing (desktop-file-utils, "
                                                    "installed by scripts/setup.sh)";
    // A prefix with a space, a dollar and a percent sign needs every quoting rule of Exec.
    for (const fs::path& prefix : {folder_ / "usr", folder_ / "my apps $HOME 100%"}) {
        SCOPED_TRACE(prefix.string());
        ASSERT_EQ(install(prefix, folder_ / "install.log"), "");
        const fs::path entryFile = prefix / "share" / "applications" / "com.velmora.app.desktop";
        EXPECT_EQ(run({"desktop-file-validate", entryFile.string()}, folder_ / "validate.log"), 0)
            << readFile(folder_ / "validate.log");
        EXPECT_EQ(readFile(folder_ / "validate.log"), "");

        const std::string entry = readFile(entryFile);
        const auto exec = desktopValue(entry, "Exec");
        ASSERT_TRUE(exec) << entry;
        EXPECT_EQ(execProgram(*exec), (prefix / "bin" / "velmora").string()) << *exec;
        EXPECT_EQ(fs::canonical(prefix / "bin" / "velmora"),
                  fs::canonical(prefix / "lib" / "velmora" / "Velmora.app" / "velmora"));

        const auto icon = desktopValue(entry, "Icon");
        ASSERT_TRUE(icon) << entry;
        int sizes = 0;
        for (const auto& folder : fs::directory_iterator(prefix / "share" / "icons" / "hicolor")) {
            const fs::path png = folder.path() / "apps" / (*icon + ".png");
            const std::string name = folder.path().filename().string();
            const int side = std::atoi(name.c_str());
            EXPECT_EQ(pngSize(png), std::make_pair(side, side)) << png;
            ++sizes;
        }
        EXPECT_GE(sizes, 3);
    }
}

}  // namespace

// The real binary, headless: what start-up stores, that a second run keeps it, scripts, bad data.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "RunCommand.h"

namespace {

// Starts the real game as a child process and judges it by its exit code and printed text. RunGame
// builds the command line and Prefs cuts the stored preferences out of the output. The fixture
// gives each test its own directory, holding the scripts it writes and the game's data. Runs with
// the same DataDir share one store, so a later run sees what an earlier one saved unless the test
// deletes it.
struct RunResult {
    int exitCode = -1;
    std::string out;
};

/// Runs the game headless with `args`; `env` goes before the command ("NAME=value ").
RunResult RunGame(const std::string& args, const std::string& env = "") {
    // Error output is merged into the same text, so the tests can search it for failure reasons.
    const testing_app::CommandResult c =
        testing_app::RunCommand(env + testing_app::GameBinary() + " --headless " + args + " 2>&1");
    return {c.exitCode(), c.out};
}

/// The JSON object the run printed with --dump-prefs (the last top-level object of the output).
nlohmann::json Prefs(const std::string& out) {
    // Finds the last brace that opens a line, so indented inner objects do not match. For the
    // output "log", a newline and {"A": 1}, rfind gives 3, start becomes 4 and end is 11, which
    // cuts out 8 characters. The plain find covers output that begins with the brace.
    auto start = out.rfind("\n{");
    start = start == std::string::npos ? out.find('{') : start + 1;
    auto end = out.rfind('}');
    if (start == std::string::npos || end == std::string::npos) return {};
    // With exceptions turned off, bad JSON gives a discarded value instead of throwing.
    return nlohmann::json::parse(out.substr(start, end - start + 1), nullptr, false);
}

class HeadlessRun : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and test name keep tests that run at the same time out of each other's
        // directories.
        dir = std::filesystem::path(::testing::TempDir()) /
              ("headless_" + std::to_string(::getpid()) + "_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string DataDir() const { return " --data-dir " + (dir / "data").string(); }
    std::filesystem::path dir;
};

} // namespace

TEST_F(HeadlessRun, StartUpStoresFromAndLivesAndASecondRunKeepsThem) {
    auto first = RunGame(DataDir() + " --frames 10 --dump-prefs --pref TotalCoins=int:1234");
    ASSERT_EQ(first.exitCode, 0) << first.out;
    auto prefs = Prefs(first.out);
    EXPECT_EQ(prefs.value("From", ""), "Splash");
    // The default of 0 differs from the expected 2, so a missing counter fails as well as a wrong
    // one.
    for (int n = 0; n < 20; ++n)
        EXPECT_EQ(prefs.value("GameOverCount_L" + std::to_string(n), 0), 2) << n;

    // No --pref this time, so 1234 can only come from the store the first run left.
    auto second = RunGame(DataDir() + " --frames 1 --dump-prefs");
    ASSERT_EQ(second.exitCode, 0) << second.out;
    EXPECT_EQ(Prefs(second.out).value("TotalCoins", 0), 1234);
}

TEST_F(HeadlessRun, ScriptsPassAndFailWithTheStepNamed) {
    // The temporary stream closes at the end of the statement, so the script is fully on disk
    // before the game starts.
    std::ofstream(dir / "ok.json") << R"([{"wait_frames": 2}, {"expect_pref": "From", "string": "Splash"}])";
    std::ofstream(dir / "bad.json") << R"([{"wait_frames": 2}, {"expect_pref": "TotalCoins", "int": 5}])";
    EXPECT_EQ(RunGame(DataDir() + " --script " + (dir / "ok.json").string()).exitCode, 0);
    auto bad = RunGame(DataDir() + " --script " + (dir / "bad.json").string());
    EXPECT_EQ(bad.exitCode, 1);
    // Steps count from 1: the wait is step 1 and the failing check is step 2.
    EXPECT_NE(bad.out.find("step 2"), std::string::npos) << bad.out;
    EXPECT_NE(bad.out.find("the key is not stored"), std::string::npos) << bad.out;
}

TEST_F(HeadlessRun, ChecksWaitOnlyWithATimeoutAndTheRunsEndJudgesThem) {
    struct Case {
        const char* script;
        const char* args;
        int exitCode;
        const char* mentions;
    };
    const Case cases[] = {
        // "From" is stored in the first frame: with a timeout the check waits for it.
        {R"([{"expect_pref": "From", "string": "Splash", "timeout": 5}])", "", 0, nullptr},
        // Without one it is judged at once.
        {R"([{"expect_pref": "From", "string": "Splash"}])", "", 1, "the key is not stored"},
        {R"([{"expect_log": "no such line"}])", " --frames 100", 1, "no log line contains it"},
        // The run ends (its frames are up) while a check still waits: the check fails.
        {R"([{"wait_frames": 2}, {"expect_log": "no such line", "timeout": 60}])", " --frames 3", 1,
         "no log line contains it"},
        {R"([{"wait_frames": 2}, {"expect_active": "Nothing", "timeout": 60}])", " --frames 3", 1,
         "no such object"},
    };
    for (const Case& c : cases) {
        std::ofstream(dir / "s.json") << c.script;
        auto r = RunGame(DataDir() + c.args + " --script " + (dir / "s.json").string());
        EXPECT_EQ(r.exitCode, c.exitCode) << c.script << "\n" << r.out;
        if (c.mentions) {
            EXPECT_NE(r.out.find(c.mentions), std::string::npos) << c.script << "\n" << r.out;
        }
        // Without this, the "From" stored by the first case would still be there in the second,
        // which expects the key to be missing.
        std::filesystem::remove_all(dir / "data");
    }
}

TEST_F(HeadlessRun, TheTerminalShowsWarningsAndErrorsAndTheLogFileEverything) {
    auto quiet = RunGame(DataDir() + " --frames 30");
    ASSERT_EQ(quiet.exitCode, 0) << quiet.out;
    std::ifstream in(dir / "data" / "stuntcar.log");
    std::vector<std::string> infoLines;
    // Keeps only lines that are neither warnings nor errors. Very short ones are dropped, as they
    // could turn up inside other terminal text by chance.
    for (std::string l; std::getline(in, l);)
        if (l.size() > 8 && l.rfind("warning:", 0) != 0 && l.rfind("error:", 0) != 0) infoLines.push_back(l);
    // An empty list would let the loop below pass without comparing anything, and front() needs an
    // element.
    ASSERT_FALSE(infoLines.empty());
    for (auto& l : infoLines)
        EXPECT_EQ(quiet.out.find(l), std::string::npos) << "on the terminal: " << l;

    // Looks for a line logged by the earlier run, so this relies on the first info line reading
    // the same in both runs.
    auto verbose = RunGame(DataDir() + " --frames 30 --verbose");
    EXPECT_NE(verbose.out.find(infoLines.front()), std::string::npos) << verbose.out;
}

TEST_F(HeadlessRun, AScriptNumberThatDoesNotFitFailsItsStep) {
    // Three different limits: 3000000000 is above the int maximum of 2147483647, 1e300 fits a
    // double but not a float, and 1e999 does not even fit a double, so the parser rejects the
    // script.
    const std::pair<const char*, const char*> cases[] = {
        {R"([{"wait_frames": 3000000000}])", "3000000000 is out of range for an integer"},
        {R"([{"time_scale": 1e300}])", "out of range for a float"},
        {R"([{"wait_frames": 1}, {"wait_frames": 1e999}])", "malformed JSON"},
    };
    for (auto [script, reason] : cases) {
        std::ofstream(dir / "s.json") << script;
        auto r = RunGame(DataDir() + " --script " + (dir / "s.json").string());
        EXPECT_NE(r.exitCode, 0) << script << r.out;
        EXPECT_NE(r.out.find(reason), std::string::npos) << script << r.out;
    }
}

TEST_F(HeadlessRun, AnUnknownFieldStopsTheRunNamingTheFileAndTheField) {
    auto assets = dir / "assets";
    std::filesystem::create_directories(assets / "scenes");
    std::ofstream(assets / "scenes" / "build.json") << R"({"scenes": ["Broken"]})";
    // The misspelt field name is the test's input and must stay wrong; the expected message
    // repeats it.
    std::ofstream(assets / "scenes" / "Broken.json")
        << R"({"objects": [{"name": "Loader", "components": [{"type": "LevelLoader", "garageNmae": "Garage"}]}]})";
    // The variable points the game at this small asset tree. The trailing space separates the
    // assignment from the command.
    auto r = RunGame(DataDir() + " --frames 5", "STUNTCAR_ASSETS=" + assets.string() + " ");
    EXPECT_EQ(r.exitCode, 3) << r.out;
    EXPECT_NE(r.out.find("scenes/Broken.json"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("object 'Loader', component 'LevelLoader', field 'garageNmae': unknown field"),
              std::string::npos)
        << r.out;
}

TEST_F(HeadlessRun, AClickPressesOnlyAButtonAFingerCouldReach) {
    // An empty reason means the script must pass. The first case also checks that the click opened
    // the level menu, and the last opens a dialog first so that it covers the button.
    const std::pair<const char*, const char*> cases[] = {
        {R"([{"click": "Canvas/MainMenu/Select_Buttons/Play"}, {"expect_active": "Canvas/Levels/LevelPkg"}])",
         ""},
        {R"([{"click": "Canvas/MainMenu/Select_Buttons/NoSuchButton"}])", "no such object"},
        {R"([{"click": "Canvas/TopBar/Coins"}])", "the object has no Button"},
        {R"([{"click": "Canvas/Levels/LevelPkg/Beginner"}])", "it is not shown"},
        {R"([{"call": "MainUtility.ToggleObject", "arg": {"object": "SoundDialog"}},
             {"click": "Canvas/MainMenu/CarSelectMenu/NextCar", "timeout": 0.2}])",
         "it is covered by 'Canvas/SoundDialog'"},
    };
    for (auto [script, reason] : cases) {
        std::ofstream(dir / "s.json") << script;
        auto r = RunGame(DataDir() + " --scene Garage --script " + (dir / "s.json").string());
        // Tests the first character: "" gives exit code 0, any other reason gives 1.
        EXPECT_EQ(r.exitCode, *reason ? 1 : 0) << script << r.out;
        if (*reason) {
            EXPECT_NE(r.out.find(reason), std::string::npos) << script << r.out;
        }
    }
}

// Covers both ends of the 32-bit int range, with -2147483649 one below the minimum. For floats,
// 1e39 is above the maximum of about 3.4e38, 1e999 is too big even for a double, and inf and nan
// are not finite.
TEST_F(HeadlessRun, APrefValueTheStoreCannotHoldIsABadArgument) {
    // Each is refused before anything runs (exit 2, the bad-argument code), naming the key.
    const char* bad[] = {"TotalCoins=int:3000000000",
                         "TotalCoins=int:-2147483649",
                         "TotalCoins=int:99999999999999999999",
                         "Time=float:1e39",
                         "Time=float:1e999",
                         "Time=float:inf",
                         "Time=float:nan"};
    for (const char* v : bad) {
        auto r = RunGame(DataDir() + " --frames 1 --pref " + v);
        EXPECT_EQ(r.exitCode, 2) << v << "\n" << r.out;
        // Cuts the argument at the equals sign, so "Time=float:inf" must be reported with "--pref
        // Time".
        EXPECT_NE(r.out.find(std::string("--pref ") + std::string(v).substr(0, std::string(v).find('='))),
                  std::string::npos)
            << v << "\n"
            << r.out;
    }
    // The edges of the range are kept exactly.
    auto r = RunGame(
        DataDir() +
        " --frames 1 --dump-prefs --pref A=int:2147483647 --pref B=int:-2147483648 --pref C=float:-3e38");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    auto prefs = Prefs(r.out);
    EXPECT_EQ(prefs.value("A", 0), 2147483647);
    EXPECT_EQ(prefs.value("B", 0), -2147483648);
    // The value passes through decimal text on its way here, so it is compared with a float's
    // tolerance and not bit for bit.
    EXPECT_FLOAT_EQ(prefs.value("C", 0.f), -3e38f);
}

// Runs quelt-desktop-sim itself: a bad desktop file ends it with status 2 and one line on
// standard error that names the file and the JSON path of the problem.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/sim/sim_desktop.h"
#include "quelt_version.h"

namespace quelt {
namespace {

struct Outcome {
  int status = -1;
  std::string stderrText;
  std::string stdoutText;
};

Outcome runSimulator(const std::string& desktopText, const std::string& input) {
  // CTest runs each test in its own process, in parallel: the files must not be shared.
  const std::string dir = testing::TempDir() + "sim_executable_" +
                          testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                          std::to_string(getpid()) + "_";
  std::string desktop = dir + "desktop.json";
  std::string in = dir + "in.jsonl";
  std::string err = dir + "err.txt";
  std::ofstream(desktop) << desktopText;
  std::ofstream(in) << input;
  std::string command = std::string("'") + QUELT_SIM_EXECUTABLE + "' '" + desktop + "' < '" + in +
                        "' 2> '" + err + "'";
  Outcome outcome;
  FILE* out = popen(command.c_str(), "r");
  if (out == nullptr) return outcome;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, out)) > 0;)
    outcome.stdoutText.append(buffer, n);
  int status = pclose(out);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream errFile(err);
  outcome.stderrText.assign(std::istreambuf_iterator<char>(errFile), {});
  std::remove(desktop.c_str());
  std::remove(in.c_str());
  std::remove(err.c_str());
  return outcome;
}

TEST(SimExecutable, BadDesktopFileExitsWithStatus2AndItsPath) {
  Outcome outcome = runSimulator(
      R"({"applications": [{"pid": 1, "element": {"children": [{}, {"frame": "wide"}]}}]})",
      "{\"id\":\"1\",\"method\":\"readiness\"}\n");
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.stdoutText, "");  // stdin was never read
  EXPECT_NE(outcome.stderrText.find("desktop.json: "
                                    "applications[0].element.children[1].frame: "),
            std::string::npos)
      << outcome.stderrText;
  EXPECT_EQ(outcome.stderrText.find('\n'), outcome.stderrText.size() - 1) << "one line";
}

TEST(SimExecutable, AHostilelyDeepFileIsRefusedLikeAnyBadFile) {
  std::string text = R"({"applications": [{"pid": 1, "element": )";
  for (int i = 0; i < 30000; ++i) text += R"({"children": [)";
  for (int i = 0; i < 30000; ++i) text += "]}";
  Outcome outcome = runSimulator(text + "}]}", "{\"id\":\"1\",\"method\":\"readiness\"}\n");
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.stdoutText, "");
  EXPECT_NE(outcome.stderrText.find("desktop.json: applications[0].element.children[0]"),
            std::string::npos);
  EXPECT_NE(outcome.stderrText.find(": nests deeper than 1000 levels\n"), std::string::npos);
  EXPECT_EQ(outcome.stderrText.find('\n'), outcome.stderrText.size() - 1) << "one line";
}

TEST(SimExecutable, GoodDesktopFileAnswersUntilEndOfInput) {
  Outcome outcome = runSimulator("{}", "{\"id\":\"1\",\"method\":\"stop\"}\n");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.stderrText, "");
  EXPECT_NE(outcome.stdoutText.find("\"id\":\"1\""), std::string::npos) << outcome.stdoutText;
}

TEST(SimExecutable, VersionPrintsTheReleaseWithoutReadingADesktop) {
  std::string command = std::string("'") + QUELT_SIM_EXECUTABLE + "' --version </dev/null";
  FILE* out = popen(command.c_str(), "r");
  ASSERT_NE(out, nullptr);
  std::string printed;
  char buffer[256];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, out)) > 0;) printed.append(buffer, n);
  int status = pclose(out);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(printed, std::string("quelt-desktop-sim ") + releaseVersion + "\n");
}

// A display's picture is found beside the desktop file, wherever the simulator runs.
TEST(SimExecutable, APictureIsTakenFromTheDesktopFilesDirectory) {
  const std::string name = std::string("sim_executable_picture_") + std::to_string(getpid());
  const std::string picture = name + ".png";
  // A 1x1 opaque red PNG.
  const unsigned char png[] = {
      0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
      0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00,
      0x00, 0x90, 0x77, 0x53, 0xde, 0x00, 0x00, 0x00, 0x0c, 0x49, 0x44, 0x41, 0x54, 0x78,
      0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0xc9, 0xfe, 0x92,
      0xef, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
  std::ofstream(testing::TempDir() + picture, std::ios::binary)
      .write(reinterpret_cast<const char*>(png), sizeof png);
  const std::string observe =
      "{\"id\":\"1\",\"method\":\"observe\",\"request\":{\"includeScreenCapture\":true}}\n";
  Outcome shown = runSimulator(R"({"applications": [{"pid": 1, "element": {}}],
    "screen": {"displays": [{"displayID": 1, "width": 1, "height": 1, "image": ")" +
                                   picture + R"("}]}})",
                               observe);
  EXPECT_EQ(shown.status, 0) << shown.stderrText;
  EXPECT_NE(shown.stdoutText.find("\"data\":\"iVBOR"), std::string::npos) << shown.stdoutText;

  Outcome refused = runSimulator(R"({"screen": {"displays": [
    {"displayID": 1, "width": 2, "height": 1, "image": ")" +
                                     picture + R"("}]}})",
                                 observe);
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.stdoutText, "");
  EXPECT_NE(refused.stderrText.find("desktop.json: screen.displays[0].image: "), std::string::npos)
      << refused.stderrText;
  std::remove((testing::TempDir() + picture).c_str());
}

}  // namespace
}  // namespace quelt

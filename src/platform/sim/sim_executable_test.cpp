// Runs quelt-desktop-sim itself: a bad desktop file ends it with status 2 and one line on
// standard error that names the file and the JSON path of the problem.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/sim/sim_desktop.h"
#include "quelt_version.h"

namespace quelt {
namespace {

// The status stays -1 when the command could not be started or did not exit normally, so it
// matches no status the tests expect.
struct Outcome {
  int status = -1;
  std::string stderrText;
  std::string stdoutText;
};

// CTest runs each test in its own process, in parallel: the files must not be shared.
std::string testFilePrefix() {
  // GoogleTest gives a null current_test_info outside a running test, so call this only from a
  // test body or a helper it uses, not from a static initializer.
  return testing::TempDir() + "sim_executable_" +
         testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
         std::to_string(getpid()) + "_";
}

// The path is the same on each call within one test, so a test can prepare or inspect the very
// file that runSimulator writes.
std::string desktopFileOfTest() { return testFilePrefix() + "desktop.json"; }

// extraArguments are shell words after the desktop file; the desktop file is left in place
// when keepDesktop is set.
Outcome runSimulator(const std::string& desktopText, const std::string& input,
                     const std::string& extraArguments = "", bool keepDesktop = false) {
  // The paths are put in single quotes in the shell command, while extraArguments is pasted in as
  // it stands, so the caller must quote any path in it.
  const std::string dir = testFilePrefix();
  std::string desktop = desktopFileOfTest();
  std::string in = dir + "in.jsonl";
  std::string err = dir + "err.txt";
  // The temporary streams close at the end of their statements, so both files are complete before
  // the simulator starts. An existing desktop file is truncated and rewritten in place, which
  // keeps a hard link to it intact.
  std::ofstream(desktop) << desktopText;
  std::ofstream(in) << input;
  // The timeout ends a simulator that blocks, so that such a fault fails the test instead of
  // holding it.
  std::string command = std::string("timeout 60 '") + QUELT_SIM_EXECUTABLE + "' '" + desktop +
                        "' " + extraArguments + " < '" + in + "' 2> '" + err + "'";
  Outcome outcome;
  // The pipe carries standard output only; standard error goes to its own file, so the tests can
  // check the two apart.
  FILE* out = popen(command.c_str(), "r");
  if (out == nullptr) return outcome;
  char buffer[4096];
  // Reads to the end of output before pclose, so that the simulator cannot block on a full pipe
  // while this process waits for it.
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, out)) > 0;)
    outcome.stdoutText.append(buffer, n);
  int status = pclose(out);
  // The shell passes on the status of timeout, which is the simulator's own status, or 124 when
  // the time ran out.
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Read only after pclose, when the simulator has finished writing it.
  std::ifstream errFile(err);
  outcome.stderrText.assign(std::istreambuf_iterator<char>(errFile), {});
  if (!keepDesktop) std::remove(desktop.c_str());
  std::remove(in.c_str());
  std::remove(err.c_str());
  return outcome;
}

// The first child is valid and the second has a word for its frame, so the reported path must
// carry index 1.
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
  // The first line break is also the last character, so there is exactly one line. Empty text
  // would pass this too, since npos equals 0 - 1; the search above rules that out.
  EXPECT_EQ(outcome.stderrText.find('\n'), outcome.stderrText.size() - 1) << "one line";
}

TEST(SimExecutable, AHostilelyDeepFileIsRefusedLikeAnyBadFile) {
  std::string text = R"({"applications": [{"pid": 1, "element": )";
  // Each opening piece gets its closing piece in the next loop, so the text is well-formed JSON
  // and only its depth can be the reason for refusing it.
  for (int i = 0; i < 30000; ++i) text += R"({"children": [)";
  for (int i = 0; i < 30000; ++i) text += "]}";
  Outcome outcome = runSimulator(text + "}]}", "{\"id\":\"1\",\"method\":\"readiness\"}\n");
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.stdoutText, "");
  // Only the start of the path is compared, as the full one repeats children[0] for each level.
  EXPECT_NE(outcome.stderrText.find("desktop.json: applications[0].element.children[0]"),
            std::string::npos);
  EXPECT_NE(outcome.stderrText.find(": nests deeper than 1000 levels\n"), std::string::npos);
  EXPECT_EQ(outcome.stderrText.find('\n'), outcome.stderrText.size() - 1) << "one line";
}

// A parser that keeps the last of two equal keys would silently turn this secure field into a
// plain one, so the file has to be refused.
TEST(SimExecutable, AKeyGivenTwiceIsRefusedWithItsPath) {
  Outcome outcome = runSimulator(
      R"({"applications": [{"pid": 1, "element": {"role": "AXTextField",
          "subrole": "AXSecureTextField", "subrole": "AXTextField"}}]})",
      "{\"id\":\"1\",\"method\":\"readiness\"}\n");
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.stdoutText, "");
  EXPECT_NE(outcome.stderrText.find("desktop.json: applications[0].element.subrole: is a "
                                    "duplicate key\n"),
            std::string::npos)
      << outcome.stderrText;
}

// The button is child 0 of the focused window of process 7, which is what the element ID
// "ax:7:focused-window/0" in the click request refers to.
const char* const kClickingDesktop = R"({"applications": [{"pid": 7, "element":
    {"attributes": {"AXFocusedWindow": {"ref": "w"}}, "children": [
      {"label": "w", "role": "AXWindow", "title": "W", "children": [
        {"role": "AXButton", "title": "B", "actions": ["AXPress"]}]}]}}],
  "frontmost": {"workspace": 7}})";

TEST(SimExecutable, TheDesktopFileGivenAsTheEventsFileIsRefusedAndKept) {
  const std::string desktopText =
      "{\"display\": {\"x\": 0, \"y\": 0, \"width\": 10, \"height\": 10}}";
  const std::string desktop = desktopFileOfTest();
  const std::string link = testFilePrefix() + "link.json";
  // The events file is given once under the desktop file's own path and once through a hard link.
  // Comparing path names would miss the second case.
  for (const std::string& events : {desktop, link}) {
    // The link from the previous round must go first, because link() fails when the new name
    // exists, and the desktop file must exist before it can be linked.
    std::remove(link.c_str());
    std::ofstream(desktop) << desktopText;
    ASSERT_EQ(::link(desktop.c_str(), link.c_str()), 0);
    Outcome outcome = runSimulator(desktopText, "{\"id\":\"1\",\"method\":\"stop\"}\n",
                                   "--events '" + events + "'",
                                   /*keepDesktop=*/true);
    EXPECT_EQ(outcome.status, 2) << events;
    EXPECT_EQ(outcome.stdoutText, "");
    EXPECT_NE(outcome.stderrText.find(events + ": is the desktop file itself\n"), std::string::npos)
        << outcome.stderrText;
    std::ifstream file(desktop);
    // Opening the events file for writing with truncation before the check would have emptied the
    // desktop file.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), desktopText);
  }
  std::remove(link.c_str());
  std::remove(desktop.c_str());
}

TEST(SimExecutable, AFifoThatNobodyReadsIsRefusedAtOnce) {
  const std::string fifo = testFilePrefix() + "events.fifo";
  // Removes a leftover of the same name, since mkfifo fails when the path exists.
  std::remove(fifo.c_str());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A plain open of a FIFO for writing blocks until some process opens it for reading, and here
  // none does.
  Outcome outcome =
      runSimulator("{}", "{\"id\":\"1\",\"method\":\"stop\"}\n", "--events '" + fifo + "'");
  EXPECT_EQ(outcome.status, 2);  // not held until the timeout (124)
  EXPECT_EQ(outcome.stdoutText, "");
  EXPECT_NE(outcome.stderrText.find(fifo + ": is a FIFO that nobody reads\n"), std::string::npos)
      << outcome.stderrText;
  std::remove(fifo.c_str());
}

TEST(SimExecutable, AnEventThatCannotBeWrittenIsReportedAndEndsWithStatus1) {
  // On Linux /dev/full can be opened for writing, but each write fails as if the disk were full.
  // Systems without it skip the test.
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
  const std::string act =
      R"({"id":"2","method":"act","request":{"actionId":"a","observationId":"o",)"
      R"("observedForeground":{"processId":7},"action":{"kind":"click",)"
      R"("target":{"elementId":"ax:7:focused-window/0"}}}})";
  // The same click is sent twice, so the log has more than one event to write while the error may
  // be reported only once.
  Outcome outcome = runSimulator(kClickingDesktop, act + "\n" + act + "\n", "--events /dev/full");
  EXPECT_EQ(outcome.status, 1);
  // Every request is still answered.
  EXPECT_NE(outcome.stdoutText.find("\"id\":\"2\",\"ok\":true"), std::string::npos)
      << outcome.stdoutText;
  // One answer line for each of the two requests.
  EXPECT_EQ(std::count(outcome.stdoutText.begin(), outcome.stdoutText.end(), '\n'), 2);
  // Reported once, on one line.
  EXPECT_EQ(outcome.stderrText.rfind("/dev/full: writing the event log failed: ", 0), 0u)
      << outcome.stderrText;
  EXPECT_EQ(outcome.stderrText.find('\n'), outcome.stderrText.size() - 1) << outcome.stderrText;
}

// An empty object is a valid desktop; the request is answered and the run ends with status 0 and
// nothing on standard error.
TEST(SimExecutable, GoodDesktopFileAnswersUntilEndOfInput) {
  Outcome outcome = runSimulator("{}", "{\"id\":\"1\",\"method\":\"stop\"}\n");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.stderrText, "");
  EXPECT_NE(outcome.stdoutText.find("\"id\":\"1\""), std::string::npos) << outcome.stdoutText;
}

TEST(SimExecutable, VersionPrintsTheReleaseWithoutReadingADesktop) {
  // No desktop file is named and standard input is empty, so the version must be printed without
  // either.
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
  // The process ID keeps parallel runs from sharing the picture. The JSON names it without a
  // directory, and it is written to the temporary directory, where runSimulator also puts the
  // desktop file.
  const std::string name = std::string("sim_executable_picture_") + std::to_string(getpid());
  const std::string picture = name + ".png";
  // A 1x1 opaque red PNG.
  const unsigned char png[] = {
      0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
      0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00,
      0x00, 0x90, 0x77, 0x53, 0xde, 0x00, 0x00, 0x00, 0x0c, 0x49, 0x44, 0x41, 0x54, 0x78,
      0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0xc9, 0xfe, 0x92,
      0xef, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
  // Binary mode keeps the bytes unchanged, and the temporary stream closes the file before the
  // simulator runs.
  std::ofstream(testing::TempDir() + picture, std::ios::binary)
      .write(reinterpret_cast<const char*>(png), sizeof png);
  const std::string observe =
      "{\"id\":\"1\",\"method\":\"observe\",\"request\":{\"includeScreenCapture\":true}}\n";
  // The declared size of 1 by 1 matches the picture, so the desktop loads and the picture is
  // returned as the screen capture.
  Outcome shown = runSimulator(R"({"applications": [{"pid": 1, "element": {}}],
    "screen": {"displays": [{"displayID": 1, "width": 1, "height": 1, "image": ")" +
                                   picture + R"("}]}})",
                               observe);
  EXPECT_EQ(shown.status, 0) << shown.stderrText;
  EXPECT_NE(shown.stdoutText.find("\"data\":\"iVBOR"), std::string::npos) << shown.stdoutText;

  // Now the display claims a width of 2 for a picture 1 pixel wide. The file is refused while
  // loading, before the observe request is answered.
  Outcome refused = runSimulator(R"({"screen": {"displays": [
    {"displayID": 1, "width": 2, "height": 1, "image": ")" +
                                     picture + R"("}]}})",
                                 observe);
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.stdoutText, "");
  EXPECT_NE(refused.stderrText.find("desktop.json: screen.displays[0].image: "), std::string::npos)
      << refused.stderrText;
  // Both runs use the picture, so it is removed only here.
  std::remove((testing::TempDir() + picture).c_str());
}

}  // namespace
}  // namespace quelt

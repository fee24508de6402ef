/*
 * Checks the simulated process and workspace services through the Platform that a SimDesktop hands
 * out, with each desktop built from a small JSON text. Tool runs are judged by the returned
 * ProcessRun, the event log and simulated time, workspace queries by what they return or withhold.
 */
#include "platform/sim/sim_workspace.h"

#include <gtest/gtest.h>

#include "platform/sim/sim_desktop.h"

namespace quelt {
namespace {

using nlohmann::json;

const std::string kTool = "/usr/bin/lsappinfo";

// Covers both ways to script a run: a bare string is the output of a run with status 0, an object
// sets the status itself.
TEST(SimProcesses, RunsLsappinfoAsTheFileScriptsIt) {
  auto desktop = SimDesktop::fromText(R"({"frontmost": {"lsappinfo": {
    "front": "ASN:0x0-0x1d01d:\n", "info": {"status": 1, "stdout": "pid = 731\n"}}}})");
  Processes& processes = desktop->platform().processes;
  ProcessRun front = processes.run(kTool, {"front"}, 2.0);
  EXPECT_TRUE(front.launched);
  EXPECT_EQ(front.terminationStatus, 0);
  EXPECT_EQ(front.output, "ASN:0x0-0x1d01d:\n");
  ProcessRun info = processes.run(kTool, {"info", "ASN:0x0-0x1d01d:"}, 2.0);
  EXPECT_EQ(info.terminationStatus, 1);
  EXPECT_EQ(info.output, "pid = 731\n");
  // Neither an unscripted subcommand nor another executable launches, yet both are logged, so the
  // four runs fill entries 0 to 3.
  EXPECT_FALSE(processes.run(kTool, {"list"}, 2.0).launched);
  EXPECT_FALSE(processes.run("/bin/ls", {}, 2.0).launched);
  // The time is still 0 because runs that do not hang take no simulated time. The result is
  // "launched" although the tool ended with status 1.
  EXPECT_EQ(desktop->events()[1],
            json::parse(R"({"t": 0, "launch": ["/usr/bin/lsappinfo", "info", "ASN:0x0-0x1d01d:"],
                            "result": "launched"})"));
  EXPECT_EQ(desktop->events()[3]["result"], "failed");
}

// The scripted "ASN:1" must not come through, and the 2.0 second limit must show up as 2000 ms of
// simulated time.
TEST(SimProcesses, AHangingRunTakesTheWholeTimeLimitAndYieldsNothing) {
  auto desktop = SimDesktop::fromText(
      R"({"frontmost": {"lsappinfo": {"front": {"stdout": "ASN:1", "hangs": true}}}})");
  ProcessRun run = desktop->platform().processes.run(kTool, {"front"}, 2.0);
  EXPECT_TRUE(run.launched);
  EXPECT_EQ(run.terminationStatus, -1);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(desktop->elapsedMs(), 2000);
  // A missing "info" run fails to launch.
  EXPECT_FALSE(desktop->platform().processes.run(kTool, {"info", "ASN:1"}, 2.0).launched);
}

TEST(SimProcesses, WithoutLsappinfoTheToolIsMissing) {
  auto desktop = SimDesktop::fromText("{}");
  EXPECT_FALSE(desktop->platform().processes.run(kTool, {"front"}, 2.0).launched);
  EXPECT_EQ(desktop->events().at(0)["result"], "failed");
}

// Pid 11 has no "running" key and still counts as running, so only an explicit false stops an
// application.
TEST(SimWorkspace, FindsRunningApplicationsOnly) {
  auto desktop = SimDesktop::fromText(R"({"applications": [
    {"pid": 10, "running": false, "element": {}},
    {"pid": 11, "name": "Mail", "bundleIdentifier": "com.example.mail", "element": {}}],
    "frontmost": {"windowList": {"any": "json"}}})");
  Workspace& workspace = desktop->platform().workspace;
  EXPECT_FALSE(workspace.runningApplication(10));
  auto mail = workspace.runningApplication(11);
  ASSERT_TRUE(mail);
  EXPECT_EQ(mail->localizedName, "Mail");
  EXPECT_EQ(mail->bundleIdentifier, "com.example.mail");
  // The workspace names the first application, which is stopped.
  EXPECT_FALSE(workspace.frontmostApplication());
  // A value that is not a list of maps is no list.
  EXPECT_FALSE(workspace.onScreenWindowList());
}

// Tells a missing "workspace" from a null one: missing falls back to the first application, pid 4,
// while null means that none is frontmost. For "windowList" both mean no list.
TEST(SimWorkspace, FrontmostDefaultsAndNull) {
  auto first = SimDesktop::fromText(R"({"applications": [{"pid": 4, "element": {}},
                                                         {"pid": 5, "element": {}}]})");
  EXPECT_EQ(first->platform().workspace.frontmostApplication()->processIdentifier, 4);
  EXPECT_FALSE(first->platform().workspace.onScreenWindowList());
  auto none = SimDesktop::fromText(R"({"applications": [{"pid": 4, "element": {}}],
                                       "frontmost": {"workspace": null, "windowList": null}})");
  EXPECT_FALSE(none->platform().workspace.frontmostApplication());
  EXPECT_FALSE(none->platform().workspace.onScreenWindowList());
}

}  // namespace
}  // namespace quelt

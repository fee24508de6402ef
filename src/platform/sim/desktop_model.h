// The simulated desktop as data: what a desktop file describes, in the form the services read
// and change. Plain structs, all public, so tests can inspect every part of it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/screen_capture.h"
#include "platform/sim/attribute_store.h"
#include "platform/values.h"

namespace quelt::sim {

// What the handle of a simulated element points at. node is an index into Desktop::nodes;
// nothing means the process has no application, so every read of it fails.
struct ElementRef {
  int32_t pid = 0;
  std::optional<size_t> node;
};

// One run of /usr/bin/lsappinfo. A run that hangs is ended by the caller's time limit.
struct ToolRun {
  int status = 0;
  std::string stdoutText;
  bool hangs = false;
};

struct Lsappinfo {
  std::optional<ToolRun> front;  // nothing: a "front" run fails to launch
  std::optional<ToolRun> info;
};

// The three sources of the frontmost application.
struct Frontmost {
  std::optional<Lsappinfo> lsappinfo;        // nothing: the tool is missing
  std::optional<nlohmann::json> windowList;  // nothing: the window server gives no list
  std::optional<int32_t> workspace;          // nothing: the workspace names none
};

// A partial Frontmost: only the sources that are given replace the current ones.
struct FrontmostPatch {
  std::optional<std::optional<Lsappinfo>> lsappinfo;
  std::optional<std::optional<nlohmann::json>> windowList;
  std::optional<std::optional<int32_t>> workspace;
};

struct Change {
  enum class Kind { set, remove, frontmost };
  Kind kind = Kind::set;
  size_t node = 0;  // set, remove
  std::string attribute;
  AXValue value;  // set
  FrontmostPatch frontmost;
  uint64_t afterUs = 0;  // delay on the simulated clock
};

// The answer to "AXBoundsForRange".
enum class BoundsAnswer { rect, fail, notAValue, notARect };

// How an application's elements answer, by the result codes of the platform. The simulator's
// own way by default; a desktop file's "axErrors" makes them answer as real applications do.
struct AXAnswers {
  AXResult absent = kAXSuccess;      // an attribute the element lacks (success: no value)
  AXResult unreadable = kAXFailure;  // an attribute named in "unreadable"
  AXResult performed = kAXSuccess;   // an action performed (its changes happen either way)
};

struct Node {
  int32_t pid = 0;
  std::optional<std::string> label;
  std::string path;  // pid, then "/" and a child index per level: "731/0/2"
  int depth = 0;     // 0 for an application element
  std::optional<size_t> parent;
  std::vector<size_t> children;
  // Current attribute values; AXChildren, AXParent and AXWindow are filled in at load.
  AttributeStore attributes;
  std::set<std::string, std::less<>> unreadable;
  std::vector<std::string> actions;
  bool actionNamesFail = false;
  std::set<std::string, std::less<>> failingActions;
  std::set<std::string, std::less<>> settable;
  std::optional<BoundsAnswer> boundsAnswer;
  Rect boundsForRange;
  std::map<std::string, std::vector<Change>, std::less<>> on;
  bool wheelScrolls = false;
  AXAnswers answers;  // its application's
};

struct Application {
  int32_t pid = 0;
  std::optional<std::string> name;
  std::optional<std::string> bundleIdentifier;
  bool running = true;
  bool launchable = false;  // a launch request naming it starts it
  size_t root = 0;          // its application element in Desktop::nodes
  // The window last raised with "AXRaise" since the application was last activated: the next
  // activation focuses it.
  std::optional<size_t> raisedWindow;
};

struct Permissions {
  bool accessibility = true;
  bool screenRecording = true;
  bool grantOnRequest = false;
};

struct Screen {
  std::vector<CaptureDisplay> displays;
  // The picture each display shows, by index into displays; null or missing: the fixed pattern.
  std::vector<std::shared_ptr<const CapturedImage>> images;
  std::optional<uint32_t> mainDisplayID;
  std::optional<std::string> contentError;
  std::optional<std::string> imageError;
  bool noContent = false;
  bool noImage = false;
  bool pngFails = false;
};

struct InputSourceRecord {
  std::optional<std::string> id;  // nothing: the identifier cannot be read
  std::optional<std::string> category;
  std::optional<std::string> type;
  // An absent property is false.
  bool asciiCapable = false;
  bool enabled = false;
  bool selectCapable = false;
  bool selectFails = false;
};

struct InputSourcesState {
  std::optional<nlohmann::json> selected;  // "AppleSelectedInputSources"; nothing: not set
  std::optional<std::vector<InputSourceRecord>> sources;  // nothing: the service gives no list
  std::optional<size_t> current;
};

// Creating an event of a kind fails from its n-th creation on (1-based).
struct EventFailures {
  std::optional<int64_t> mouse;
  std::optional<int64_t> keyboard;
  std::optional<int64_t> scroll;
};

struct TimedChanges {
  uint64_t atUs = 0;
  std::vector<Change> changes;
};

struct Desktop {
  std::optional<double> clockStart;  // seconds since the Unix epoch; nothing: real time
  Permissions permissions;
  std::optional<std::string> bundleIdentifier;
  Rect display{{0, 0}, {1440, 900}};
  // Displays beside the main one, in global display points (set by tests; no file key).
  std::vector<Rect> otherDisplays;
  std::vector<Node> nodes;
  std::vector<Application> applications;
  std::map<std::string, size_t, std::less<>> labels;
  Frontmost frontmost;
  Screen screen;
  InputSourcesState inputSources;
  EventFailures eventFailures;
  std::vector<TimedChanges> timeline;
};

}  // namespace quelt::sim

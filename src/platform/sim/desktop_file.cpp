/*
 * Turns a parsed JSON desktop description into the simulator's Desktop, and refuses a bad one with
 * a DesktopFileError that holds the path of the offending member. Small readers check and convert
 * one value and are handed the path to blame. Loader walks the document, numbers the elements as
 * nodes and sets aside whatever may refer to a label. Once the labels are known it turns those
 * values into attributes, adds the attributes that the tree implies and builds the changes. The
 * parser for ISO 8601 times stands apart and serves the clock.
 */
#include "platform/sim/desktop_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <string>

#include "platform/sim/element_model.h"
#include "platform/sim/sim_capture.h"
#include "platform/sim/sim_desktop.h"
#include "protocol/json.h"

namespace quelt::sim {
namespace {

using nlohmann::json;

// Larger displays would make captures of gigabytes.
constexpr int64_t kMaxDisplaySide = 16384;
// About 31 years of simulated time; keeps microsecond arithmetic far from overflow.
constexpr double kMaxMilliseconds = 1e12;

// Throws, so the code after a failed check can rely on what was checked. Being noreturn, it can
// also end functions such as valueOf that have no value to give at that point.
[[noreturn]] void fail(const std::string& path, const std::string& problem) {
  throw DesktopFileError(path, problem);
}

// An empty base stands for the document itself and adds no leading dot: with key pid, the base
// applications[0] gives applications[0].pid and an empty base gives pid.
std::string member(const std::string& base, std::string_view key) {
  return base.empty() ? std::string(key) : base + "." + std::string(key);
}

std::string item(const std::string& base, size_t index) {
  return base + "[" + std::to_string(index) + "]";
}

// A name from the file as a JSON string, so the message stays one line whatever it holds.
std::string inQuotes(std::string_view text) {
  // The replace handler puts U+FFFD where the text is not valid UTF-8; the default handler would
  // throw there and hide the real problem. Line feeds come out escaped.
  return json(std::string(text)).dump(-1, ' ', false, json::error_handler_t::replace);
}

void requireObject(const json& value, const std::string& path) {
  if (!value.is_object()) fail(path, "must be an object");
}

void requireArray(const json& value, const std::string& path) {
  if (!value.is_array()) fail(path, "must be a list");
}

// A value form is told by its keys, so a key outside them makes it another (invalid) form.
// Elsewhere the format names the keys it reads and others are left alone.
void allowOnly(const json& object, const std::string& path,
               std::initializer_list<std::string_view> keys) {
  for (auto it = object.begin(); it != object.end(); ++it) {
    bool known = false;
    for (std::string_view key : keys) known = known || it.key() == key;
    if (!known) fail(member(path, it.key()), "unknown key");
  }
}

// Gives a reference into the document, not a copy. Check first that the value is an object: on
// another JSON type find gives end, and the message would call the key missing instead of naming
// the wrong type.
const json& required(const json& object, std::string_view key, const std::string& path) {
  auto it = object.find(key);
  if (it == object.end()) fail(member(path, key), "is missing");
  return *it;
}

std::string stringOf(const json& value, const std::string& path) {
  if (!value.is_string()) fail(path, "must be a string");
  return value.get<std::string>();
}

bool boolOf(const json& value, const std::string& path) {
  if (!value.is_boolean()) fail(path, "must be true or false");
  return value.get<bool>();
}

// Whole numbers pass too and come out as double, so large ones may be rounded. Ids, pids and
// counts go through integerOf instead.
double numberOf(const json& value, const std::string& path) {
  if (!value.is_number() || !std::isfinite(value.get<double>())) fail(path, "must be a number");
  return value.get<double>();
}

// Both bounds are inclusive. The text in what completes the message for a value that is no integer
// as well as for one out of range: pid 2147483648 is refused with "must be a 32-bit integer".
int64_t integerOf(const json& value, const std::string& path, int64_t min, int64_t max,
                  const std::string& what) {
  std::optional<int64_t> n = integerValue(value);
  if (!n || *n < min || *n > max) fail(path, "must be " + what);
  return *n;
}

// The cast loses nothing because integerOf has already held the value to the int32_t range.
// Negative numbers pass.
int32_t pidOf(const json& value, const std::string& path) {
  return static_cast<int32_t>(integerOf(value, path, std::numeric_limits<int32_t>::min(),
                                        std::numeric_limits<int32_t>::max(), "a 32-bit integer"));
}

// Rounds to the nearest microsecond: 0.25 ms gives 250 and 0.0004 ms gives 0. The range check has
// to come first, since a negative value has no place in the unsigned result; the largest one
// allowed gives 1e15, well within what llround can return.
uint64_t microsecondsOf(const json& value, const std::string& path) {
  double ms = numberOf(value, path);
  if (ms < 0 || ms > kMaxMilliseconds) fail(path, "must be a number of milliseconds, 0 or more");
  return static_cast<uint64_t>(std::llround(ms * 1000));
}

std::vector<std::string> stringListOf(const json& value, const std::string& path) {
  requireArray(value, path);
  std::vector<std::string> list;
  for (size_t i = 0; i < value.size(); ++i) list.push_back(stringOf(value[i], item(path, i)));
  return list;
}

// A missing key and a null differ: the first gives nullopt and lets the caller choose a default,
// the second goes to the reader, and the readers used here refuse it. T is deduced from the
// function passed in, so a reader must have exactly this signature.
template <class T>
std::optional<T> optionalMember(const json& object, std::string_view key, const std::string& path,
                                T (*read)(const json&, const std::string&)) {
  auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  return read(*it, member(path, key));
}

ToolRun toolRunOf(const json& value, const std::string& path) {
  // The short form: a plain string is the output of a run that exits with 0 and does not hang.
  if (value.is_string()) return ToolRun{0, value.get<std::string>(), false};
  if (!value.is_object()) fail(path, "must be a string or {\"status\", \"stdout\", \"hangs\"}");
  ToolRun run;
  if (auto it = value.find("status"); it != value.end()) {
    run.status =
        static_cast<int>(integerOf(*it, member(path, "status"), std::numeric_limits<int32_t>::min(),
                                   std::numeric_limits<int32_t>::max(), "a 32-bit integer"));
  }
  run.stdoutText = optionalMember(value, "stdout", path, stringOf).value_or("");
  run.hangs = optionalMember(value, "hangs", path, boolOf).value_or(false);
  return run;
}

// Tells three cases apart for each source. A missing key leaves the outer optional empty, meaning
// leave it as it is; null fills the outer one with an empty inner one, meaning set it to nothing;
// another value fills both. Assigning nullopt instead of calling emplace(nullopt) would turn the
// second case into the first.
FrontmostPatch frontmostPatchOf(const json& value, const std::string& path) {
  requireObject(value, path);
  FrontmostPatch patch;
  if (auto it = value.find("lsappinfo"); it != value.end()) {
    std::string p = member(path, "lsappinfo");
    if (it->is_null()) {
      patch.lsappinfo.emplace(std::nullopt);
    } else {
      requireObject(*it, p);
      Lsappinfo tool;
      tool.front = optionalMember(*it, "front", p, toolRunOf);
      tool.info = optionalMember(*it, "info", p, toolRunOf);
      patch.lsappinfo.emplace(tool);
    }
  }
  if (auto it = value.find("windowList"); it != value.end()) {
    if (it->is_null()) {
      patch.windowList.emplace(std::nullopt);
    } else {
      // Taken as it stands: the shape of the list is not checked at load.
      patch.windowList.emplace(*it);
    }
  }
  if (auto it = value.find("workspace"); it != value.end()) {
    if (it->is_null()) {
      patch.workspace.emplace(std::nullopt);
    } else {
      patch.workspace.emplace(pidOf(*it, member(path, "workspace")));
    }
  }
  return patch;
}

// Braced lists are evaluated left to right, so when several members are bad the first in the order
// x, y, width, height is reported. Zero and negative sizes are accepted.
Rect rectOf(const json& value, const std::string& path) {
  return Rect{{numberOf(required(value, "x", path), member(path, "x")),
               numberOf(required(value, "y", path), member(path, "y"))},
              {numberOf(required(value, "width", path), member(path, "width")),
               numberOf(required(value, "height", path), member(path, "height"))}};
}

// Equal counts plus the presence of each listed key make the two key sets the same, as long as the
// list repeats no key. An object with x, y and width has three keys and so matches neither the
// two-key nor the four-key forms of valueOf.
bool hasExactly(const json& object, std::initializer_list<const char*> keys) {
  if (object.size() != keys.size()) return false;
  for (const char* key : keys) {
    if (!object.contains(key)) return false;
  }
  return true;
}

// The attribute names of the element shorthands.
constexpr std::pair<const char*, const char*> kShorthands[] = {
    {"role", "AXRole"},       {"subrole", "AXSubrole"},
    {"title", "AXTitle"},     {"description", "AXDescription"},
    {"value", "AXValue"},     {"enabled", "AXEnabled"},
    {"focused", "AXFocused"},
};

// Good for a single load: load moves desktop_ out and leaves the pending lists filled. Those lists
// point into the document, which must stay alive and unchanged until load returns.
class Loader {
 public:
  explicit Loader(std::string_view baseDirectory) : baseDirectory_(baseDirectory) {}

  // The order of the steps matters. The display comes before the screen and the applications
  // before the frontmost state, because the later step takes its defaults from the earlier one.
  // Attributes from the file are resolved before the derived ones, which depend on roles and must
  // give way to what the file says.
  Desktop load(const json& document) {
    if (!document.is_object()) fail("", "the desktop must be a JSON object");
    loadClock(document);
    loadPermissions(document);
    if (auto it = document.find("bundleIdentifier"); it != document.end()) {
      desktop_.bundleIdentifier = stringOf(*it, "bundleIdentifier");
    }
    loadDisplay(document);
    loadApplications(document);
    loadFrontmost(document);
    loadScreen(document);
    loadInputSources(document);
    loadEventFailures(document);
    // Everything that may name a label comes after every label is known.
    resolveAttributes();
    fillDerivedAttributes();
    resolveOnChanges();
    loadTimeline(document);
    return std::move(desktop_);
  }

 private:
  // An attribute value to be read later, because a ref in it may name an element further on in the
  // document. The path is the spelling used in the file, such as applications[0].element.role, so
  // a late error still points at the right member.
  struct PendingValue {
    size_t node;
    std::string attribute;
    const json* value;
    std::string path;
  };
  // The changes tied to one action, held back because they name elements by label.
  struct PendingOn {
    size_t node;
    std::string action;
    const json* changes;
    std::string path;
  };

  // Without a start time clockStart keeps its default; no time is made up here.
  void loadClock(const json& document) {
    auto it = document.find("clock");
    if (it == document.end()) return;
    requireObject(*it, "clock");
    if (auto start = it->find("start"); start != it->end()) {
      std::optional<double> seconds = parseIsoTime(stringOf(*start, "clock.start"));
      if (!seconds)
        fail("clock.start", "must be an ISO 8601 UTC time such as \"2026-01-01T00:00:00Z\"");
      desktop_.clockStart = seconds;
    }
  }

  // A key missing from the section gets the default written here, whereas a missing section leaves
  // the permissions as Desktop creates them.
  void loadPermissions(const json& document) {
    auto it = document.find("permissions");
    if (it == document.end()) return;
    requireObject(*it, "permissions");
    Permissions& p = desktop_.permissions;
    p.accessibility = optionalMember(*it, "accessibility", "permissions", boolOf).value_or(true);
    p.screenRecording =
        optionalMember(*it, "screenRecording", "permissions", boolOf).value_or(true);
    p.grantOnRequest = optionalMember(*it, "grantOnRequest", "permissions", boolOf).value_or(false);
  }

  // Members left out keep the value the display already has, so a file may change the width alone.
  // The origin may be negative and the size may be zero.
  void loadDisplay(const json& document) {
    auto it = document.find("display");
    if (it == document.end()) return;
    requireObject(*it, "display");
    Rect& d = desktop_.display;
    d.origin.x = optionalMember(*it, "x", "display", numberOf).value_or(d.origin.x);
    d.origin.y = optionalMember(*it, "y", "display", numberOf).value_or(d.origin.y);
    d.size.width = optionalMember(*it, "width", "display", numberOf).value_or(d.size.width);
    d.size.height = optionalMember(*it, "height", "display", numberOf).value_or(d.size.height);
    if (d.size.width < 0) fail("display.width", "must not be negative");
    if (d.size.height < 0) fail("display.height", "must not be negative");
  }

  void loadApplications(const json& document) {
    auto it = document.find("applications");
    if (it == document.end()) return;
    requireArray(*it, "applications");
    for (size_t i = 0; i < it->size(); ++i) {
      const json& a = (*it)[i];
      std::string path = item("applications", i);
      requireObject(a, path);
      Application app;
      app.pid = pidOf(required(a, "pid", path), member(path, "pid"));
      // Node paths begin with the pid, so two applications sharing one would produce equal paths.
      // The application being loaded is not in the list yet and cannot match itself.
      for (const Application& other : desktop_.applications) {
        if (other.pid == app.pid) {
          fail(member(path, "pid"), "pid " + std::to_string(app.pid) + " is used twice");
        }
      }
      app.name = optionalMember(a, "name", path, stringOf);
      app.bundleIdentifier = optionalMember(a, "bundleIdentifier", path, stringOf);
      app.running = optionalMember(a, "running", path, boolOf).value_or(true);
      app.launchable = optionalMember(a, "launchable", path, boolOf).value_or(false);
      app.root = loadElement(required(a, "element", path), member(path, "element"), app.pid,
                             std::nullopt, std::to_string(app.pid), 0);
      if (auto answers = a.find("axErrors"); answers != a.end()) {
        // The application's elements are the nodes loaded since its root.
        const AXAnswers given = loadAnswers(*answers, member(path, "axErrors"));
        // This works because loadElement appends a node before its children and no other
        // application is loaded in between. It has to run before the next turn of the loop adds
        // nodes.
        for (size_t n = app.root; n < desktop_.nodes.size(); ++n) desktop_.nodes[n].answers = given;
      }
      desktop_.applications.push_back(app);
    }
  }

  // "axErrors": {"absent": CODE, "unreadable": CODE, "performed": CODE}, each CODE one of the
  // names below, all optional.
  static AXAnswers loadAnswers(const json& answers, const std::string& path) {
    requireObject(answers, path);
    allowOnly(answers, path, {"absent", "unreadable", "performed"});
    // A missing key keeps the default of AXAnswers. A name has to be allowed for its key before
    // kCodes gives the result: "failure" is accepted under unreadable but refused as unknown under
    // absent, although kCodes lists it.
    const auto code = [&](std::string_view key, AXResult fallback,
                          std::initializer_list<std::string_view> allowed) {
      auto it = answers.find(key);
      if (it == answers.end()) return fallback;
      const std::string name = stringOf(*it, member(path, key));
      static const std::pair<std::string_view, AXResult> kCodes[] = {
          {"success", kAXSuccess},
          {"failure", kAXFailure},
          {"invalid-element", kAXInvalidElement},
          {"cannot-complete", kAXCannotComplete},
          {"unsupported", kAXAttributeUnsupported},
          {"no-value", kAXNoValue}};
      for (std::string_view candidate : allowed) {
        if (candidate != name) continue;
        for (const auto& [spelled, result] : kCodes) {
          if (spelled == name) return result;
        }
      }
      fail(member(path, key), "unknown answer " + inQuotes(name));
    };
    AXAnswers given;
    given.absent = code("absent", given.absent, {"success", "unsupported", "no-value"});
    given.unreadable =
        code("unreadable", given.unreadable,
             {"failure", "invalid-element", "cannot-complete", "unsupported", "no-value"});
    given.performed = code("performed", given.performed, {"success", "cannot-complete"});
    return given;
  }

  // Adds the element and, by recursion, its children, and gives the index of its node. The index
  // is taken before the children get theirs, so a parent stands before its descendants. The path
  // grows by the child's position: the fourth child of the first child of application 42 is
  // 42/0/3, at depth 2.
  size_t loadElement(const json& e, const std::string& path, int32_t pid,
                     std::optional<size_t> parent, const std::string& nodePath, int depth) {
    requireObject(e, path);
    const size_t index = desktop_.nodes.size();
    desktop_.nodes.emplace_back();
    // Grows in step with desktop_.nodes, so that one index serves both.
    childrenGiven_.push_back(false);
    {
      Node& node = desktop_.nodes[index];
      node.pid = pid;
      node.path = nodePath;
      node.depth = depth;
      node.parent = parent;
    }
    Node& node = desktop_.nodes[index];  // valid until children are loaded

    if (auto it = e.find("label"); it != e.end()) {
      std::string label = stringOf(*it, member(path, "label"));
      // Labels are shared by the whole document, so emplace also refuses one that another
      // application has used.
      if (!desktop_.labels.emplace(label, index).second) {
        fail(member(path, "label"), "label " + inQuotes(label) + " is used twice");
      }
      node.label = label;
    }

    // Maps an attribute name to its value in the document and the path to blame. Collecting first
    // lets a clash between the attributes object and a shorthand be found before either is queued.
    std::map<std::string, std::pair<const json*, std::string>> given;
    if (auto it = e.find("attributes"); it != e.end()) {
      std::string p = member(path, "attributes");
      requireObject(*it, p);
      for (auto a = it->begin(); a != it->end(); ++a) {
        given[a.key()] = {&*a, member(p, a.key())};
      }
    }
    // Looks in both places that may already hold the attribute: given for values still to be
    // resolved, node.attributes for those that frame stores at once. An element with both role and
    // attributes.AXRole is refused even when the two agree.
    auto claim = [&](const std::string& attribute, const std::string& at) {
      if (given.count(attribute) != 0 || node.attributes.count(attribute) != 0) {
        fail(at, attribute + " is given twice");
      }
    };
    for (const auto& [key, attribute] : kShorthands) {
      if (auto it = e.find(key); it != e.end()) {
        claim(attribute, member(path, key));
        given[attribute] = {&*it, member(path, key)};
      }
    }
    if (auto it = e.find("frame"); it != e.end()) {
      std::string p = member(path, "frame");
      if (!it->is_array() || it->size() != 4) fail(p, "must be [x, y, width, height]");
      double f[4];
      for (size_t i = 0; i < 4; ++i) f[i] = numberOf((*it)[i], item(p, i));
      // Both names are claimed before they are stored, since resolveAttributes would otherwise
      // overwrite them with a value from the attributes object. A frame holds plain numbers and no
      // label, so it need not wait.
      claim("AXPosition", p);
      claim("AXSize", p);
      node.attributes["AXPosition"] = Point{f[0], f[1]};
      node.attributes["AXSize"] = Size{f[2], f[3]};
    }
    // AXChildren without children is allowed: the attribute then holds what the file says while
    // the node has no children in the tree.
    if (e.contains("children") && given.count("AXChildren") != 0) {
      fail(member(path, "children"), "AXChildren is given twice");
    }
    for (auto& [attribute, source] : given) {
      pendingValues_.push_back({index, attribute, source.first, source.second});
    }

    // A missing key counts as an empty list, while a present one must be a list of strings.
    auto names = [&](const char* key) {
      auto it = e.find(key);
      return it == e.end() ? std::vector<std::string>{} : stringListOf(*it, member(path, key));
    };
    for (auto& a : names("unreadable")) node.unreadable.insert(a);
    node.actions = names("actions");
    // The actions have to be read by now, since each failing one is looked up among them. A
    // misspelt name is thus refused at load.
    for (auto& a : names("failingActions")) {
      bool offered = false;
      for (const auto& offeredAction : node.actions) offered = offered || offeredAction == a;
      if (!offered) fail(member(path, "failingActions"), inQuotes(a) + " is not among the actions");
      node.failingActions.insert(a);
    }
    for (auto& a : names("settable")) node.settable.insert(a);
    node.actionNamesFail = optionalMember(e, "actionNamesFail", path, boolOf).value_or(false);
    node.wheelScrolls = optionalMember(e, "wheelScrolls", path, boolOf).value_or(false);

    // Without this key boundsAnswer keeps its default. A string selects one of three answers that
    // are not a rectangle, an object gives the rectangle itself, and anything else gets a message
    // that names the full choice.
    if (auto it = e.find("boundsForRange"); it != e.end()) {
      std::string p = member(path, "boundsForRange");
      if (it->is_string()) {
        const std::string& s = it->get_ref<const std::string&>();
        if (s == "fail") {
          node.boundsAnswer = BoundsAnswer::fail;
        } else if (s == "not-a-value") {
          node.boundsAnswer = BoundsAnswer::notAValue;
        } else if (s == "not-a-rect") {
          node.boundsAnswer = BoundsAnswer::notARect;
        } else {
          fail(p, "must be a rectangle, \"fail\", \"not-a-value\" or \"not-a-rect\"");
        }
      } else {
        if (!it->is_object()) {
          fail(p, "must be a rectangle, \"fail\", \"not-a-value\" or \"not-a-rect\"");
        }
        allowOnly(*it, p, {"x", "y", "width", "height"});
        node.boundsAnswer = BoundsAnswer::rect;
        node.boundsForRange = rectOf(*it, p);
      }
    }

    if (auto it = e.find("on"); it != e.end()) {
      std::string p = member(path, "on");
      requireObject(*it, p);
      for (auto a = it->begin(); a != it->end(); ++a) {
        requireArray(*a, member(p, a.key()));
        // Just the list shape is checked at this point; the entries are read in resolveOnChanges,
        // where a bad one still fails the load.
        pendingOn_.push_back({index, a.key(), &*a, member(p, a.key())});
      }
    }

    if (auto it = e.find("children"); it != e.end()) {
      std::string p = member(path, "children");
      requireArray(*it, p);
      // Set for an empty list too: with "children": [] the element gets an empty AXChildren later,
      // while without the key none is derived.
      childrenGiven_[index] = true;
      // Built apart and stored through the index, because the recursive calls append to
      // desktop_.nodes and may move its elements, which would leave the reference node dangling.
      std::vector<size_t> children;
      for (size_t i = 0; i < it->size(); ++i) {
        children.push_back(loadElement((*it)[i], item(p, i), pid, index,
                                       nodePath + "/" + std::to_string(i), depth + 1));
      }
      desktop_.nodes[index].children = std::move(children);
    }
    return index;
  }

  void loadFrontmost(const json& document) {
    Frontmost& f = desktop_.frontmost;
    // The default is the first application in file order, running or not. In the file a null
    // workspace clears it and a missing one keeps it.
    if (!desktop_.applications.empty()) f.workspace = desktop_.applications.front().pid;
    auto it = document.find("frontmost");
    if (it == document.end()) return;
    FrontmostPatch patch = frontmostPatchOf(*it, "frontmost");
    if (patch.lsappinfo) f.lsappinfo = *patch.lsappinfo;
    if (patch.windowList) f.windowList = *patch.windowList;
    if (patch.workspace) f.workspace = *patch.workspace;
  }

  void loadScreen(const json& document) {
    Screen& s = desktop_.screen;
    auto it = document.find("screen");
    // An empty displays list counts as given and leaves no display at all. A screen that is not an
    // object passes through here as well and is refused just below.
    if (it == document.end() || !it->contains("displays")) {
      // The display's size in whole pixels, within what a capture can be made at.
      auto side = [](double points) {
        // Limiting before rounding keeps the result within int: 1440.5 points give 1441 and 20000
        // give 16384.
        return static_cast<int>(
            std::lround(std::min(points, static_cast<double>(kMaxDisplaySide))));
      };
      s.displays.push_back(
          {1, side(desktop_.display.size.width), side(desktop_.display.size.height)});
    }
    if (it == document.end()) return;
    requireObject(*it, "screen");
    if (auto d = it->find("displays"); d != it->end()) {
      requireArray(*d, "screen.displays");
      for (size_t i = 0; i < d->size(); ++i) {
        std::string p = item("screen.displays", i);
        const json& display = (*d)[i];
        requireObject(display, p);
        CaptureDisplay c;
        c.displayID = static_cast<uint32_t>(
            integerOf(required(display, "displayID", p), member(p, "displayID"), 0,
                      std::numeric_limits<uint32_t>::max(), "an unsigned 32-bit integer"));
        std::string side = "an integer from 0 to " + std::to_string(kMaxDisplaySide);
        c.width = static_cast<int>(
            integerOf(required(display, "width", p), member(p, "width"), 0, kMaxDisplaySide, side));
        c.height = static_cast<int>(integerOf(required(display, "height", p), member(p, "height"),
                                              0, kMaxDisplaySide, side));
        s.displays.push_back(c);
        if (auto picture = display.find("image"); picture != display.end()) {
          // Keeps a picture at the same index as its display. If the third display is the first to
          // have one, the resize leaves two empty entries before it. Displays after the last
          // picture have no entry, so images can be shorter than displays.
          s.images.resize(s.displays.size());
          s.images.back() = pictureOf(*picture, member(p, "image"), c);
        }
      }
    }
    if (auto m = it->find("mainDisplayID"); m != it->end()) {
      s.mainDisplayID = static_cast<uint32_t>(integerOf(*m, "screen.mainDisplayID", 0,
                                                        std::numeric_limits<uint32_t>::max(),
                                                        "an unsigned 32-bit integer"));
    }
    s.contentError = optionalMember(*it, "contentError", "screen", stringOf);
    s.imageError = optionalMember(*it, "imageError", "screen", stringOf);
    s.noContent = optionalMember(*it, "noContent", "screen", boolOf).value_or(false);
    s.noImage = optionalMember(*it, "noImage", "screen", boolOf).value_or(false);
    s.pngFails = optionalMember(*it, "pngFails", "screen", boolOf).value_or(false);
  }

  // A relative path starts at baseDirectory_, or at the process's working directory when that is
  // empty; an absolute one is used as it is. The display's size goes to the PNG reader, and the
  // problem it reports becomes the load error under this path.
  std::shared_ptr<const CapturedImage> pictureOf(const json& value, const std::string& path,
                                                 const CaptureDisplay& display) {
    std::filesystem::path file(stringOf(value, path));
    if (file.is_relative() && !baseDirectory_.empty()) file = baseDirectory_ / file;
    std::string problem;
    auto picture = readPngPicture(file.string(), display.width, display.height, problem);
    if (!picture) fail(path, problem);
    return picture;
  }

  void loadInputSources(const json& document) {
    auto it = document.find("inputSources");
    if (it == document.end()) return;
    requireObject(*it, "inputSources");
    InputSourcesState& state = desktop_.inputSources;
    if (auto s = it->find("selected"); s != it->end()) state.selected = *s;
    if (auto list = it->find("sources"); list != it->end()) {
      requireArray(*list, "inputSources.sources");
      // Makes the list present even when it turns out empty; without the key it stays unset, which
      // is a separate state.
      state.sources.emplace();
      for (size_t i = 0; i < list->size(); ++i) {
        std::string p = item("inputSources.sources", i);
        const json& s = (*list)[i];
        requireObject(s, p);
        InputSourceRecord r;
        r.id = optionalMember(s, "id", p, stringOf);
        for (const InputSourceRecord& other : *state.sources) {
          // Sources without an id are exempt, so several may lack one.
          if (r.id && other.id == r.id) {
            fail(member(p, "id"), "id " + inQuotes(*r.id) + " is used twice");
          }
        }
        r.category = optionalMember(s, "category", p, stringOf);
        r.type = optionalMember(s, "type", p, stringOf);
        r.asciiCapable = optionalMember(s, "asciiCapable", p, boolOf).value_or(false);
        r.enabled = optionalMember(s, "enabled", p, boolOf).value_or(false);
        r.selectCapable = optionalMember(s, "selectCapable", p, boolOf).value_or(false);
        r.selectFails = optionalMember(s, "selectFails", p, boolOf).value_or(false);
        state.sources->push_back(r);
      }
    }
    if (auto c = it->find("current"); c != it->end()) {
      std::string id = stringOf(*c, "inputSources.current");
      // Stores the position of the source, not its id. The ids were found unique above, so at most
      // one matches. Without a list of sources nothing can match, and naming a current one then
      // fails the load.
      if (state.sources) {
        for (size_t i = 0; i < state.sources->size(); ++i) {
          if ((*state.sources)[i].id == id) state.current = i;
        }
      }
      if (!state.current) fail("inputSources.current", "no source has id " + inQuotes(id));
    }
  }

  void loadEventFailures(const json& document) {
    auto it = document.find("eventFailures");
    if (it == document.end()) return;
    requireObject(*it, "eventFailures");
    // Zero is refused; leaving the key out gives nullopt instead. The three results fill the
    // structure in the order mouse, keyboard, scroll.
    auto count = [&](const char* key) -> std::optional<int64_t> {
      auto n = it->find(key);
      if (n == it->end()) return std::nullopt;
      return integerOf(*n, member("eventFailures", key), 1, std::numeric_limits<int64_t>::max(),
                       "a whole number, 1 or more");
    };
    desktop_.eventFailures = {count("mouse"), count("keyboard"), count("scroll")};
  }

  void loadTimeline(const json& document) {
    auto it = document.find("timeline");
    if (it == document.end()) return;
    requireArray(*it, "timeline");
    for (size_t i = 0; i < it->size(); ++i) {
      std::string p = item("timeline", i);
      const json& entry = (*it)[i];
      requireObject(entry, p);
      TimedChanges timed;
      timed.atUs = microsecondsOf(required(entry, "atMs", p), member(p, "atMs"));
      timed.changes = changesOf(required(entry, "changes", p), member(p, "changes"));
      // Entries keep the order of the file, whatever their times.
      desktop_.timeline.push_back(std::move(timed));
    }
  }

  void resolveAttributes() {
    for (const PendingValue& v : pendingValues_) {
      // Assignment would replace a value already there; the claims made in loadElement ensure that
      // frame has not stored one under the same name.
      desktop_.nodes[v.node].attributes[v.attribute] = valueOf(*v.value, v.path);
    }
  }

  // AXChildren and AXParent follow the tree, AXWindow the nearest window, unless given.
  void fillDerivedAttributes() {
    // The emplace calls below leave a present name alone, which is how a value from the file wins
    // over a derived one. This loop comes first so that the roots have their role before the
    // search for windows.
    for (const Application& app : desktop_.applications) {
      Node& root = desktop_.nodes[app.root];
      root.attributes.emplace("AXRole", std::string("AXApplication"));
      // An application's windows are its window children, unless given.
      if (root.attributes.count("AXWindows") == 0) {
        AXValue::List windows;
        // Looks at direct children alone, so a window deeper in the tree is not listed.
        for (size_t c : root.children) {
          const std::string* role = nodeRole(desktop_.nodes[c]);
          if (role != nullptr && *role == "AXWindow") windows.push_back(elementAt(c));
        }
        root.attributes.emplace("AXWindows", std::move(windows));
      }
    }
    for (size_t i = 0; i < desktop_.nodes.size(); ++i) {
      Node& node = desktop_.nodes[i];
      if (childrenGiven_[i]) {
        AXValue::List children;
        for (size_t c : node.children) children.push_back(elementAt(c));
        node.attributes.emplace("AXChildren", std::move(children));
      }
      // The root of an application has no parent and so gets no derived AXParent.
      if (node.parent) {
        // Copied, not moved: GCC 12 warns falsely about moving this variant here.
        const AXValue parentValue(elementAt(*node.parent));
        node.attributes.try_emplace("AXParent", parentValue);
      }
    }
    for (size_t i = 0; i < desktop_.nodes.size(); ++i) {
      if (desktop_.nodes[i].attributes.count("AXWindow") != 0) continue;
      // Starts at the node itself, so a window is its own AXWindow. The climb goes by role, not by
      // the parent's AXWindow, so a value given on one node does not spread to its children. With
      // no window on the way up, the attribute stays absent.
      for (std::optional<size_t> at = i; at; at = desktop_.nodes[*at].parent) {
        const std::string* role = nodeRole(desktop_.nodes[*at]);
        if (role != nullptr && *role == "AXWindow") {
          desktop_.nodes[i].attributes["AXWindow"] = elementAt(*at);
          break;
        }
      }
    }
  }

  void resolveOnChanges() {
    for (const PendingOn& on : pendingOn_) {
      // Changes are built at load, so a wrong label in one shows up now and not when the action is
      // performed.
      desktop_.nodes[on.node].on[on.action] = changesOf(*on.changes, on.path);
    }
  }

  Element elementAt(size_t node) const { return makeElement(desktop_.nodes[node].pid, node); }

  // Complete once loadApplications is done; before that, a label further on in the document would
  // seem unknown.
  size_t labelled(const json& value, const std::string& path) const {
    std::string label = stringOf(value, path);
    auto it = desktop_.labels.find(label);
    if (it == desktop_.labels.end()) fail(path, "no element is labelled " + inQuotes(label));
    return it->second;
  }

  // The JSON shape alone decides the type; the attribute's name plays no part. Numbers become
  // double, whole ones included, and null is refused. An object must match one form exactly: x and
  // y make a Point, x, y, width and height a Rect, while x, y and width are an error.
  AXValue valueOf(const json& v, const std::string& path) const {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number()) return numberOf(v, path);
    if (v.is_object()) {
      // The exact match also makes the subscripts below valid, since [] on a const json requires
      // the key to exist.
      if (hasExactly(v, {"ref"})) return elementAt(labelled(v["ref"], member(path, "ref")));
      if (hasExactly(v, {"x", "y"})) {
        return Point{numberOf(v["x"], member(path, "x")), numberOf(v["y"], member(path, "y"))};
      }
      if (hasExactly(v, {"width", "height"})) {
        return Size{numberOf(v["width"], member(path, "width")),
                    numberOf(v["height"], member(path, "height"))};
      }
      if (hasExactly(v, {"x", "y", "width", "height"})) return rectOf(v, path);
      if (hasExactly(v, {"location", "length"})) {
        // Read as integers, unlike other numbers, so a location of 1.5 is not silently cut short.
        auto n = [&](const char* key) {
          return integerOf(v[key], member(path, key), std::numeric_limits<int64_t>::min(),
                           std::numeric_limits<int64_t>::max(), "a 64-bit integer");
        };
        return Range{n("location"), n("length")};
      }
    }
    if (v.is_array()) {
      AXValue::List list;
      for (size_t i = 0; i < v.size(); ++i) {
        const json& entry = v[i];
        std::string p = item(path, i);
        bool isRef = entry.is_object() && hasExactly(entry, {"ref"});
        if (!entry.is_string() && !isRef) fail(p, "a list holds strings or {\"ref\": LABEL}");
        // Comparing with the first entry is enough to keep the list uniform, because the check
        // above leaves two kinds. That check also rules out nested lists, so the call below goes
        // no deeper than one level. An empty array gives an empty list.
        if (i > 0 && entry.is_string() != v[0].is_string()) {
          fail(p, "a list holds strings only or {\"ref\": LABEL} only");
        }
        list.push_back(valueOf(entry, p));
      }
      return list;
    }
    fail(path,
         "is not a value (a string, true, false, a number, {\"x\",\"y\"}, "
         "{\"width\",\"height\"}, a rectangle, {\"location\",\"length\"}, {\"ref\"} or a list)");
  }

  std::vector<Change> changesOf(const json& list, const std::string& path) const {
    requireArray(list, path);
    std::vector<Change> changes;
    for (size_t i = 0; i < list.size(); ++i) changes.push_back(changeOf(list[i], item(path, i)));
    return changes;
  }

  Change changeOf(const json& c, const std::string& path) const {
    requireObject(c, path);
    // Counting the kinds first refuses an empty change as well as an ambiguous one, and it
    // guarantees that the last branch finds frontmost present.
    int kinds = static_cast<int>(c.contains("set")) + static_cast<int>(c.contains("remove")) +
                static_cast<int>(c.contains("frontmost"));
    if (kinds != 1) fail(path, "must hold exactly one of \"set\", \"remove\" and \"frontmost\"");
    Change change;
    // Without afterMs the change keeps the default delay.
    if (auto it = c.find("afterMs"); it != c.end()) {
      change.afterUs = microsecondsOf(*it, member(path, "afterMs"));
    }
    if (auto it = c.find("set"); it != c.end()) {
      std::string p = member(path, "set");
      requireObject(*it, p);
      change.kind = Change::Kind::set;
      change.node = labelled(required(*it, "element", p), member(p, "element"));
      change.attribute = stringOf(required(*it, "attribute", p), member(p, "attribute"));
      // A ref becomes an element here, at load, so the finished change no longer depends on the
      // document.
      change.value = valueOf(required(*it, "value", p), member(p, "value"));
    } else if (auto r = c.find("remove"); r != c.end()) {
      std::string p = member(path, "remove");
      requireObject(*r, p);
      change.kind = Change::Kind::remove;
      change.node = labelled(required(*r, "element", p), member(p, "element"));
      change.attribute = stringOf(required(*r, "attribute", p), member(p, "attribute"));
    } else {
      change.kind = Change::Kind::frontmost;
      change.frontmost = frontmostPatchOf(c["frontmost"], member(path, "frontmost"));
    }
    return change;
  }

  std::filesystem::path baseDirectory_;
  Desktop desktop_;
  // By node index: whether the element had a children key. An empty node.children cannot tell an
  // empty list from none.
  std::vector<bool> childrenGiven_;
  std::vector<PendingValue> pendingValues_;
  std::vector<PendingOn> pendingOn_;
};

// Takes exactly the given number of characters: 4 digits of "2026-01" give 2026 and leave "-01".
// Signs and spaces are refused. On failure text and out stay unchanged. With the digits checked
// first and counts of 2 or 4, from_chars cannot fail or overflow.
bool readNumber(std::string_view& text, size_t digits, int& out) {
  if (text.size() < digits) return false;
  for (size_t i = 0; i < digits; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  std::from_chars(text.data(), text.data() + digits, out);
  text.remove_prefix(digits);
  return true;
}

// Consumes the character when it is there and otherwise leaves text alone, so parseIsoTime can try
// Z and then look for a sign at the same place.
bool expect(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar.
int64_t daysFromCivil(int64_t y, int m, int d) {
  // Counts years from March, which puts the leap day at the end: January and February belong to
  // the year before. For 1970-01-01 this gives 1969.
  y -= m <= 2;
  // Rounds down for negative years too, where plain division would round toward zero: January of
  // year 0 has y = -1, which gives era -1 and year 399 of that era.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Days since March 1. March counts as month 0 and January as 10; the fraction yields the days
  // before a month, such as 31 for April and 306 for January.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days, and 719468 is the distance from 0000-03-01 to 1970-01-01.
  // For that date era 4 gives 584388 and doe is 135080, which add up to 719468 and so to day 0.
  return era * 146097 + doe - 719468;
}

}  // namespace

// Errors leave as DesktopFileError from fail, and a partly built Desktop is dropped with the
// Loader.
Desktop loadDesktop(const nlohmann::json& document, std::string_view baseDirectory) {
  return Loader(baseDirectory).load(document);
}

// Gives seconds since 1970-01-01T00:00:00Z, negative before it, or nullopt when a part is
// malformed or out of range. For 1970-01-01T01:00:00.5+01:00 the hour's 3600 less the offset's
// 3600 plus the fraction gives 0.5.
std::optional<double> parseIsoTime(std::string_view text) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // The helpers consume text from left to right, so the order of these calls is the format itself.
  if (!readNumber(text, 4, year) || !expect(text, '-') || !readNumber(text, 2, month) ||
      !expect(text, '-') || !readNumber(text, 2, day) || !expect(text, 'T') ||
      !readNumber(text, 2, hour) || !expect(text, ':') || !readNumber(text, 2, minute) ||
      !expect(text, ':') || !readNumber(text, 2, second)) {
    return std::nullopt;
  }
  // February has 29 days here; the leap test refuses the 29th in other years, such as 1900, but
  // not in 2000.
  static constexpr int kDaysInMonth[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // A second of 60 passes, as leap seconds are written, and runs on into the next minute: 23:59:60
  // equals 00:00:00 of the next day.
  if (month < 1 || month > 12 || day < 1 || day > kDaysInMonth[month - 1] ||
      (month == 2 && day == 29 && !leap) || hour > 23 || minute > 59 || second > 60) {
    return std::nullopt;
  }
  double fraction = 0;
  if (!text.empty() && text.front() == '.') {
    text.remove_prefix(1);
    double scale = 0.1;
    size_t digits = 0;
    while (!text.empty() && text.front() >= '0' && text.front() <= '9') {
      // For ".25" this adds 2 * 0.1 and 5 * 0.01. The number of digits is not limited.
      fraction += (text.front() - '0') * scale;
      scale /= 10;
      text.remove_prefix(1);
      ++digits;
    }
    // A point with no digit after it is refused.
    if (digits == 0) return std::nullopt;
  }
  int offsetSeconds = 0;
  // Nothing is left to do for Z: expect has consumed it and the offset stays 0.
  if (expect(text, 'Z')) {
  } else if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    int sign = text.front() == '+' ? 1 : -1;
    text.remove_prefix(1);
    int oh, om;
    // The comparisons come last because oh and om have no value until both reads succeed.
    if (!readNumber(text, 2, oh) || !expect(text, ':') || !readNumber(text, 2, om) || oh > 23 ||
        om > 59) {
      return std::nullopt;
    }
    // Positive for clocks ahead of UTC and subtracted below: 12:00+02:00 takes off 7200 seconds
    // and is 10:00Z.
    offsetSeconds = sign * (oh * 3600 + om * 60);
  } else {
    return std::nullopt;
  }
  // Refuses anything after the zone, even a space.
  if (!text.empty()) return std::nullopt;
  int64_t days = daysFromCivil(year, month, day);
  // The whole seconds are summed as 64-bit integers, which days brings in, and the fraction is
  // added last in double.
  return static_cast<double>(days * 86400 + hour * 3600 + minute * 60 + second - offsetSeconds) +
         fraction;
}

}  // namespace quelt::sim

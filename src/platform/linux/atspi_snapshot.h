// What has been read of the accessibility tree since the last change: answers are kept only
// until an action, a set, a posted event or a pause (ReadEpoch), at most kMaxSnapshotAge, and
// never into the next request. Reading one element's children also sends, without waiting,
// the reads that a walk asks for next (its children's roles, states, names and children), and
// children lists that arrive send the level below theirs and the bounds and texts of what they
// list, a bounded distance ahead of what was asked for: a walk then costs little more than the
// applications' own work, not one round trip per element. Every element is asked for itself:
// no toolkit's bulk list is used, so an application works in proportion to what is read of
// it, whatever its size.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/linux/dbus_message_io.h"

struct DBusConnection;

namespace quelt {

class A11yBus;
class ReadEpoch;

// The registry's root, the parent of every application.
constexpr const char* kRegistryBus = "org.a11y.atspi.Registry";
constexpr const char* kRootPath = "/org/a11y/atspi/accessible/root";

// An element's own facts; each is absent when it could not be read.
struct NodeCore {
  std::optional<uint32_t> role;    // AtspiRole
  std::optional<uint64_t> states;  // bit n for AtspiStateType n
  std::optional<std::string> name;
  std::optional<std::string> description;
};

// The Value interface of an element.
struct NodeValue {
  double minimum = 0;
  double maximum = 0;
  double current = 0;
};

class AtspiSnapshot {
 public:
  AtspiSnapshot(A11yBus& bus, ReadEpoch& epoch);
  ~AtspiSnapshot();
  AtspiSnapshot(const AtspiSnapshot&) = delete;
  AtspiSnapshot& operator=(const AtspiSnapshot&) = delete;

  // A new request: forgets everything, including which applications did not answer in time.
  void beginRequest();

  // The registered applications' root objects, as the registry lists them now.
  std::vector<ObjectRef> applications();
  // The process behind a bus name, from the bus daemon.
  std::optional<int32_t> processId(const std::string& bus);
  // The application root of a process, or nothing when it has not registered.
  std::optional<ObjectRef> applicationOf(int32_t pid);

  NodeCore core(const ObjectRef& object);
  // Never from a toolkit's cache: asked of the element itself.
  std::optional<std::vector<ObjectRef>> children(const ObjectRef& object);
  // Whether the element is a top-level window, one of its application's children: known
  // without a call when the application's list was read in this snapshot.
  std::optional<bool> isTopLevel(const ObjectRef& object);
  std::optional<ObjectRef> parent(const ObjectRef& object);
  // Screen coordinates: x, y, width, height.
  std::optional<std::array<int32_t, 4>> extents(const ObjectRef& object);
  std::optional<std::string> text(const ObjectRef& object);
  std::optional<NodeValue> value(const ObjectRef& object);
  // The element's own (not localized) action names, in index order.
  std::optional<std::vector<std::string>> actionNames(const ObjectRef& object);

  // One call now, outside what is kept. A call that times out marks its application as not
  // answering: later calls to it in this request fail at once.
  CallResult call(const std::string& bus, Message message);

  // Forgets what was read, as after a change made by the helper itself.
  void invalidate();

 private:
  template <class T>
  struct Slot {
    bool requested = false;
    bool resolved = false;
    PendingCall call;
    std::optional<T> value;
  };
  // Name and description: one GetAll, or one Get each where GetAll is not safe.
  struct PropertiesSlot {
    bool requested = false;
    bool resolved = false;
    PendingCall call;
    std::array<PendingCall, 2> parts;
    std::optional<PropertyValues> value;
  };
  // The Value interface's minimum, maximum and current value, asked for together.
  struct ValueSlot {
    bool requested = false;
    bool resolved = false;
    std::array<PendingCall, 3> parts;
    std::optional<NodeValue> value;
  };
  struct Node {
    bool asked = false;            // the walk has come here
    std::optional<bool> topLevel;  // known when a read children list named it
    bool ownReadsSent = false;
    Slot<uint32_t> role;
    Slot<uint64_t> states;
    PropertiesSlot properties;
    Slot<std::vector<ObjectRef>> children;
    Slot<ObjectRef> parent;
    Slot<std::array<int32_t, 4>> extents;
    Slot<std::string> text;
    ValueSlot value;
    Slot<std::vector<std::string>> actions;
  };
  void sync();
  void clear();
  Node& node(const ObjectRef& object);
  bool answering(const std::string& bus) const;
  DBusConnection* connectionFor(const std::string& bus);
  PendingCall send(const std::string& bus, Message message);
  template <class T, class Parse>
  std::optional<T>& resolve(const std::string& bus, Slot<T>& slot, Parse parse);
  std::optional<PropertyValues>& resolveProperties(const std::string& bus, PropertiesSlot& slot);
  // Whether an application may be asked for all of an interface's properties at once: Qt 5
  // ends the application (SIGSEGV) on GetAll.
  bool allowsGetAll(const std::string& bus);

  void requestCore(const ObjectRef& object, Node& node);
  void requestChildren(const ObjectRef& object, Node& node);
  void requestExtents(const ObjectRef& object, Node& node);
  void requestText(const ObjectRef& object, Node& node);
  void requestValue(const ObjectRef& object, Node& node);
  void prefetchFor(const ObjectRef& parent, const std::vector<ObjectRef>& children);
  // Once an element's role, states and properties are in: sends its bounds, text and children
  // reads, none for an element no walk enters (a closed menu).
  void prefetchOwnReads(const ObjectRef& object, Node& node);
  void advanceWave();

  A11yBus& bus_;
  ReadEpoch& epoch_;
  uint64_t seenEpoch_ = 0;
  std::chrono::steady_clock::time_point filledAt_;
  std::unordered_map<std::string, Node> nodes_;  // by bus + '\n' + path
  std::unordered_map<std::string, std::optional<int32_t>> processIds_;
  std::optional<std::vector<ObjectRef>> registered_;
  std::unordered_set<std::string> notAnswering_;
  // By application: its toolkit never changes, and a unique bus name is never reused.
  std::unordered_map<std::string, bool> allowsGetAll_;
  // Children lists that arrived before anyone asked for them, oldest first: reading them
  // sends the next level's reads, so the applications are kept busy ahead of the walk.
  std::deque<std::string> arrivedChildren_;
  // Elements whose role, states and properties arrived: their own reads go out next.
  std::deque<std::string> arrivedCores_;
  size_t prefetched_ = 0;
  size_t consumed_ = 0;
  bool advancing_ = false;
};

}  // namespace quelt

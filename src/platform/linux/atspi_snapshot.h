// What has been read of the accessibility tree since the last change: answers are kept only
// until an action, a set, a posted event or a pause (ReadEpoch), at most kMaxSnapshotAge, and
// never into the next request. Reading one element's children also sends, without waiting,
// the reads that a walk asks for next (its children's roles, states, names and children), and
// children lists that arrive send the level below theirs and the bounds and texts of what they
// list, a bounded distance ahead of what was asked for: a walk then costs little more than the
// applications' own work, not one round trip per element. Every element is asked for itself:
// no toolkit's bulk list is used, so an application works in proportion to what is read of
// it, whatever its size. A list too long to ask for whole is read by index, as far as the walk
// goes. The calls sent ahead are bounded per application and per request, and an application
// that let a call time out is sent nothing new until it has answered what it owes.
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

// Children lists longer than this are read one child at a time, as far as they are walked:
// toolkits list children in time growing with the square of their number (GTK: 2.2 s for
// 10,000), where asking for one child by index costs in proportion to the count.
constexpr size_t kWholeListLimit = 256;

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
  // The toolkit an application names itself by ("GTK", "Qt", "Gecko", "Chromium"), asked once
  // per application; nothing while it does not answer.
  std::optional<std::string> toolkitName(const std::string& bus);
  AtspiSnapshot(A11yBus& bus, ReadEpoch& epoch);
  ~AtspiSnapshot();
  AtspiSnapshot(const AtspiSnapshot&) = delete;
  AtspiSnapshot& operator=(const AtspiSnapshot&) = delete;

  // A new request: forgets everything, including which applications did not answer in time.
  void beginRequest();

  // The registered applications' root objects, as the registry lists them now.
  std::vector<ObjectRef> applications();
  // How many children the element says it has, when that came with its name (GetAll).
  std::optional<size_t> childCount(const ObjectRef& object);
  // Child `index` of the element, asked by index; the children after it, a bounded number of
  // them, are asked ahead, as a walk goes on through them.
  std::optional<ObjectRef> childAt(const ObjectRef& parent, size_t index);
  // The parent whose children list named the element in this snapshot, else its Parent.
  std::optional<ObjectRef> container(const ObjectRef& object);

  // The area an element's descendants are clipped to ([x, y, width, height] in screen
  // coordinates); hidden: nothing below it is on screen. Worked out from reads of this
  // snapshot and kept as long as they are.
  struct Clip {
    bool hidden = false;
    std::optional<std::array<int32_t, 4>> area;
  };
  std::optional<Clip>& clipOf(const ObjectRef& object);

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
  // The first element the element is labelled by (LABELLED_BY), when it names one.
  std::optional<ObjectRef> labelledBy(const ObjectRef& object);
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
    // The list that named it: its parent's key and its index there.
    std::string listedBy;
    size_t listIndex = 0;
    // Of its own children list, how many entries had their reads sent ahead.
    size_t coresSent = 0;
    // Children asked one by one, by index, and the next index to send.
    std::unordered_map<size_t, Slot<ObjectRef>> byIndex;
    size_t indexSent = 0;
    std::optional<Clip> clip;
    Slot<uint32_t> role;
    Slot<uint64_t> states;
    PropertiesSlot properties;
    Slot<std::vector<ObjectRef>> children;
    Slot<ObjectRef> parent;
    Slot<std::array<int32_t, 4>> extents;
    Slot<std::string> text;
    ValueSlot value;
    Slot<std::vector<std::string>> actions;
    Slot<ObjectRef> label;
  };
  void sync();
  void clear();
  Node& node(const ObjectRef& object);
  bool answering(const std::string& bus) const;
  void sawLongList(const std::string& bus);
  // Whether the application may be sent a call now: it answers in this request, and it owes no
  // answer to a call that timed out (one ping, answered after those, tells).
  bool ready(const std::string& bus);
  void markNotAnswering(const std::string& bus);
  // Waits for a call sent by send(); what it gives back counts against the bounds no more.
  CallResult take(const std::string& bus, PendingCall& pending);
  // Whether more calls may be sent ahead of the walk to the application.
  bool roomAhead(const std::string& bus) const;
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
  void requestLabel(const ObjectRef& object, Node& node);
  void prefetchFor(const ObjectRef& parent, const std::vector<ObjectRef>& children);
  // Sends the reads of a children list's entries up to `until` (bounded), as the walk nears.
  void prefetchListUpTo(Node& parent, size_t until);
  void requestIndexedUpTo(const ObjectRef& parent, Node& n, size_t until);
  // A child asked by index has arrived: its own reads go out.
  void indexedArrived(const std::string& parentKey, size_t index);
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
  // Applications that let a call time out and have not answered since: kept across requests,
  // since their queue still holds those calls.
  std::unordered_set<std::string> owing_;
  // Whether an application's own direct connection may be asked for (decided after a first
  // walk over the bus daemon), the applications walked in this request, and those in which a
  // long list was seen.
  std::unordered_map<std::string, bool> directAllowed_;
  // The first question for an application's own connection, sent without waiting once it is
  // allowed: a toolkit may take long to set that connection up (its main loop stopped), and
  // the answer is taken in a later request, when asking again is quick.
  std::unordered_map<std::string, PendingCall> directAsked_;
  std::unordered_set<std::string> walkedOver_;
  std::unordered_set<std::string> longLists_;
  // Calls sent and not yet taken, by application and in all.
  std::unordered_map<std::string, size_t> inFlight_;
  size_t inFlightTotal_ = 0;
  // By application: its toolkit never changes, and a unique bus name is never reused.
  std::unordered_map<std::string, bool> allowsGetAll_;
  std::unordered_map<std::string, std::string> toolkits_;  // by application: it never changes
  // Children lists that arrived before anyone asked for them, oldest first: reading them
  // sends the next level's reads, so the applications are kept busy ahead of the walk.
  std::deque<std::string> arrivedChildren_;
  // Elements whose role, states and properties arrived: their own reads go out next.
  std::deque<std::string> arrivedCores_;
  // Children asked by index whose answer arrived: parent key and index.
  std::deque<std::pair<std::string, size_t>> arrivedIndexed_;
  size_t prefetched_ = 0;
  size_t consumed_ = 0;
  bool advancing_ = false;
};

}  // namespace quelt

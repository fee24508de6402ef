#include "platform/linux/atspi_snapshot.h"

#include <atspi/atspi-constants.h>

#include <algorithm>
#include <utility>

#include "platform/linux/a11y_bus.h"
#include "platform/linux/atspi_relations.h"
#include "platform/linux/atspi_roles.h"
#include "platform/linux/read_epoch.h"

namespace quelt {
namespace {

// A safety net behind the epoch: nothing read is trusted for longer than this. A walk of a
// large application takes seconds on a loaded machine; forgetting in its middle loses the
// reads sent ahead and where each element was listed, and every element after costs round
// trips of its own.
constexpr auto kMaxSnapshotAge = std::chrono::milliseconds(10000);
// How many elements the reads sent ahead may run past the elements asked for.
constexpr size_t kPrefetchAhead = 256;
// More actions than this on one element are not listed.
constexpr int32_t kMaxActions = 64;
// How far ahead of the walk the entries of one list have their reads sent.
constexpr size_t kListAhead = 64;
// How many children are asked by index ahead of the walk. Each costs the toolkit time in
// proportion to the list's length (GTK: 1.6 ms in a box of 10,000), and a call's timeout runs
// while it waits behind those sent before it: a short queue keeps a slow application within
// it, and is still enough to hide the round trips.
constexpr size_t kIndexAhead = 16;
// Calls sent and not yet taken, at most, before no more are sent ahead: to one application,
// and in all. The walk's own reads still go out, one at a time.
constexpr size_t kMaxAheadPerApplication = 1024;
constexpr size_t kMaxAheadInAll = 4096;
// Of a children list, the entries that remember their place in it (for reading ahead and for
// clipping): more than a walk can take. Those further in ask for their parent when needed.
constexpr size_t kMaxPlacedEntries = 4096;
// How long the first question for an application's own connection may stay unanswered.
constexpr int kDirectSetUpTimeoutMs = 25000;

const ObjectRef kBusDaemon{"org.freedesktop.DBus", "/org/freedesktop/DBus"};

constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
constexpr std::array<const char*, 3> kValueParts = {"MinimumValue", "MaximumValue", "CurrentValue"};

std::string keyOf(const ObjectRef& object) { return object.bus + '\n' + object.path; }

ObjectRef refOf(const std::string& key) {
  const size_t split = key.find('\n');
  return ObjectRef{key.substr(0, split), key.substr(split + 1)};
}

bool hasNoName(const std::optional<PropertyValues>& properties) {
  if (!properties) return true;
  const auto name = properties->string("Name");
  return !name || name->empty();
}

std::optional<double> childCountOf(const std::optional<PropertyValues>& properties) {
  return properties ? properties->number("ChildCount") : std::nullopt;
}

Message propertyGet(const ObjectRef& object, const char* interface, const char* name) {
  auto message = Message::methodCall(object, kProperties, "Get");
  message.appendString(interface).appendString(name);
  return message;
}

Message processIdQuery(const std::string& bus) {
  auto message =
      Message::methodCall(kBusDaemon, "org.freedesktop.DBus", "GetConnectionUnixProcessID");
  message.appendString(bus);
  return message;
}

// The reference toolkits give for "no parent".
bool isNullRef(const ObjectRef& ref) { return ref.empty() || ref.path == "/org/a11y/atspi/null"; }

// A walk stays in the application it started in: an element may list any reference among
// its children, and one on another bus name (an element of another application) is not
// followed. Only the registry's children are applications of their own.
std::optional<std::vector<ObjectRef>> childrenOf(const ObjectRef& parent, const Message& reply) {
  auto list = readObjectRefList(reply);
  if (list && parent.bus != kRegistryBus) {
    std::erase_if(*list, [&](const ObjectRef& child) { return child.bus != parent.bus; });
  }
  return list;
}

// A child asked by index, under the same rule.
std::optional<ObjectRef> childAtOf(const ObjectRef& parent, const Message& reply) {
  auto ref = readObjectRef(reply);
  if (!ref || isNullRef(*ref) || (parent.bus != kRegistryBus && ref->bus != parent.bus)) {
    return std::nullopt;
  }
  return ref;
}

}  // namespace

AtspiSnapshot::AtspiSnapshot(A11yBus& bus, ReadEpoch& epoch)
    : bus_(bus), epoch_(epoch), seenEpoch_(epoch.value()) {}

AtspiSnapshot::~AtspiSnapshot() = default;

void AtspiSnapshot::clear() {
  nodes_.clear();
  processIds_.clear();
  registered_.reset();
  arrivedChildren_.clear();
  arrivedCores_.clear();
  arrivedIndexed_.clear();
  // Dropping the nodes cancels their calls: nothing of an earlier read is waited for.
  inFlight_.clear();
  inFlightTotal_ = 0;
  prefetched_ = consumed_ = 0;
  bus_.drainIncoming();
  seenEpoch_ = epoch_.value();
  filledAt_ = std::chrono::steady_clock::now();
}

void AtspiSnapshot::beginRequest() {
  for (const std::string& bus : walkedOver_) {
    // Only applications (unique names) have connections of their own.
    if (bus.empty() || bus[0] != ':') continue;
    if (directAllowed_.contains(bus) || directAsked_.contains(bus)) continue;
    if (longLists_.contains(bus)) {
      directAllowed_[bus] = false;
      continue;
    }
    auto ask = Message::methodCall(ObjectRef{bus, kRootPath}, "org.a11y.atspi.Application",
                                   "GetApplicationBusAddress");
    directAsked_.emplace(
        bus, PendingCall::send(bus_.connection(), std::move(ask), kDirectSetUpTimeoutMs));
  }
  walkedOver_.clear();
  // Answered (or given up on) since: the connection may be asked for now.
  for (auto it = directAsked_.begin(); it != directAsked_.end();) {
    if (it->second.valid() && !it->second.completed()) {
      ++it;
      continue;
    }
    const bool answered = it->second.valid() && !it->second.wait().timedOut;
    directAllowed_[it->first] = answered;
    it = directAsked_.erase(it);
  }
  notAnswering_.clear();
  clear();
}

void AtspiSnapshot::invalidate() { clear(); }

void AtspiSnapshot::sync() {
  if (seenEpoch_ != epoch_.value() ||
      std::chrono::steady_clock::now() - filledAt_ > kMaxSnapshotAge) {
    clear();
  }
}

AtspiSnapshot::Node& AtspiSnapshot::node(const ObjectRef& object) { return nodes_[keyOf(object)]; }

bool AtspiSnapshot::answering(const std::string& bus) const { return !notAnswering_.contains(bus); }

DBusConnection* AtspiSnapshot::connectionFor(const std::string& bus) {
  if (!answering(bus)) return nullptr;
  walkedOver_.insert(bus);
  // An application's own connection is asked for only once a walk through the bus daemon
  // found no long list in it: GTK sets that connection up in time growing with the square of
  // its longest list (12 s for a box of 10,000), its main loop stopped meanwhile.
  if (auto allowed = directAllowed_.find(bus);
      allowed == directAllowed_.end() || !allowed->second) {
    return bus_.connection();
  }
  bool timedOut = false;
  DBusConnection* connection = bus_.connectionFor(bus, timedOut);
  if (timedOut) {
    directAllowed_[bus] = false;
    markNotAnswering(bus);
  }
  return answering(bus) ? connection : nullptr;
}

void AtspiSnapshot::sawLongList(const std::string& bus) { longLists_.insert(bus); }

void AtspiSnapshot::markNotAnswering(const std::string& bus) {
  notAnswering_.insert(bus);
  owing_.insert(bus);
}

bool AtspiSnapshot::ready(const std::string& bus) {
  if (!answering(bus)) return false;
  if (!owing_.contains(bus)) return true;
  // An application answers its calls in order: the ping's answer comes after those it owes.
  // Until then nothing new is queued behind them.
  auto ping = Message::methodCall(ObjectRef{bus, kRootPath}, "org.freedesktop.DBus.Peer", "Ping");
  auto result = callBlocking(connectionFor(bus), std::move(ping), kAccessibilityCallTimeoutMs);
  if (result.timedOut || !answering(bus)) {
    notAnswering_.insert(bus);
    return false;
  }
  owing_.erase(bus);
  return true;
}

bool AtspiSnapshot::roomAhead(const std::string& bus) const {
  if (inFlightTotal_ >= kMaxAheadInAll) return false;
  auto found = inFlight_.find(bus);
  return found == inFlight_.end() || found->second < kMaxAheadPerApplication;
}

PendingCall AtspiSnapshot::send(const std::string& bus, Message message) {
  if (!ready(bus)) return PendingCall();
  auto pending =
      PendingCall::send(connectionFor(bus), std::move(message), kAccessibilityCallTimeoutMs);
  if (pending.valid()) {
    ++inFlight_[bus];
    ++inFlightTotal_;
  }
  return pending;
}

CallResult AtspiSnapshot::take(const std::string& bus, PendingCall& pending) {
  if (!pending.valid()) return CallResult{};
  CallResult result;
  if (answering(bus)) result = pending.wait();
  pending = PendingCall();
  if (auto found = inFlight_.find(bus); found != inFlight_.end() && found->second > 0) {
    --found->second;
  }
  if (inFlightTotal_ > 0) --inFlightTotal_;
  if (result.timedOut) markNotAnswering(bus);
  return result;
}

CallResult AtspiSnapshot::call(const std::string& bus, Message message) {
  sync();
  if (!ready(bus)) return CallResult{};
  auto result = callBlocking(connectionFor(bus), std::move(message), kAccessibilityCallTimeoutMs);
  if (result.timedOut) markNotAnswering(bus);
  return result;
}

std::optional<PropertyValues>& AtspiSnapshot::resolveProperties(const std::string& bus,
                                                                PropertiesSlot& slot) {
  if (slot.resolved) return slot.value;
  slot.resolved = true;
  auto wait = [&](PendingCall& pending) { return take(bus, pending); };
  if (slot.call.valid() && answering(bus)) {
    slot.value = readProperties(wait(slot.call).reply);
  } else if (slot.parts[0].valid() && answering(bus)) {
    PropertyValues values;
    if (auto name = readString(wait(slot.parts[0]).reply))
      values.strings.emplace_back("Name", *name);
    if (answering(bus) && slot.parts[1].valid()) {
      if (auto text = readString(wait(slot.parts[1]).reply)) {
        values.strings.emplace_back("Description", *text);
      }
    }
    slot.value = std::move(values);
  }
  slot.call = PendingCall();
  slot.parts = {};
  advanceWave();
  return slot.value;
}

template <class T, class Parse>
std::optional<T>& AtspiSnapshot::resolve(const std::string& bus, Slot<T>& slot, Parse parse) {
  if (!slot.resolved) {
    slot.resolved = true;
    if (slot.call.valid() && answering(bus)) {
      auto result = take(bus, slot.call);
      slot.value = parse(result.reply);
      advanceWave();
    }
    take(bus, slot.call);
  }
  return slot.value;
}

void AtspiSnapshot::advanceWave() {
  if (advancing_ || !bus_.connection()) return;
  advancing_ = true;
  // Dispatching completes the calls whose replies are in; their callbacks queue the lists.
  bus_.dispatchArrived();
  bool progress = true;
  while (progress) {
    progress = false;
    while (!arrivedIndexed_.empty()) {
      auto [key, index] = std::move(arrivedIndexed_.front());
      arrivedIndexed_.pop_front();
      indexedArrived(key, index);
      progress = true;
    }
    while (!arrivedCores_.empty()) {
      const std::string key = std::move(arrivedCores_.front());
      arrivedCores_.pop_front();
      if (auto found = nodes_.find(key); found != nodes_.end() && !found->second.ownReadsSent) {
        prefetchOwnReads(refOf(key), found->second);
        progress = true;
      }
    }
    while (!arrivedChildren_.empty() && prefetched_ < consumed_ + kPrefetchAhead) {
      const std::string key = std::move(arrivedChildren_.front());
      arrivedChildren_.pop_front();
      auto found = nodes_.find(key);
      if (found == nodes_.end() || found->second.children.resolved) continue;
      const ObjectRef parent = refOf(key);
      auto list = resolve(parent.bus, found->second.children,
                          [&](const Message& m) { return childrenOf(parent, m); });
      if (list) prefetchFor(parent, *list);
      progress = true;
    }
  }
  advancing_ = false;
}

std::optional<std::string> AtspiSnapshot::toolkitName(const std::string& bus) {
  if (auto found = toolkits_.find(bus); found != toolkits_.end()) return found->second;
  auto reply = call(
      bus, propertyGet(ObjectRef{bus, kRootPath}, "org.a11y.atspi.Application", "ToolkitName"));
  auto toolkit = readString(reply.reply);
  if (toolkit) toolkits_.emplace(bus, *toolkit);
  return toolkit;
}

bool AtspiSnapshot::allowsGetAll(const std::string& bus) {
  if (auto found = allowsGetAll_.find(bus); found != allowsGetAll_.end()) return found->second;
  // Unknown until the application answers; asked one property at a time meanwhile.
  auto toolkit = toolkitName(bus);
  if (!toolkit) return false;
  const bool allowed = *toolkit != "Qt";
  allowsGetAll_.emplace(bus, allowed);
  return allowed;
}

void AtspiSnapshot::requestCore(const ObjectRef& object, Node& n) {
  if (n.role.requested) return;
  n.role.requested = n.states.requested = n.properties.requested = true;
  n.role.call = send(object.bus, Message::methodCall(object, kAccessible, "GetRole"));
  n.states.call = send(object.bus, Message::methodCall(object, kAccessible, "GetState"));
  if (allowsGetAll(object.bus)) {
    auto all = Message::methodCall(object, kProperties, "GetAll");
    all.appendString(kAccessible);
    n.properties.call = send(object.bus, std::move(all));
  } else {
    n.properties.parts[0] = send(object.bus, propertyGet(object, kAccessible, "Name"));
    n.properties.parts[1] = send(object.bus, propertyGet(object, kAccessible, "Description"));
  }
  // Replies come in the order of the calls: with the last one, the element's core is in.
  PendingCall& last = n.properties.call.valid() ? n.properties.call : n.properties.parts[1];
  last.onCompletion([this, key = keyOf(object)] { arrivedCores_.push_back(key); });
}

void AtspiSnapshot::requestChildren(const ObjectRef& object, Node& n) {
  if (n.children.requested) return;
  n.children.requested = true;
  n.children.call = send(object.bus, Message::methodCall(object, kAccessible, "GetChildren"));
  n.children.call.onCompletion([this, key = keyOf(object)] { arrivedChildren_.push_back(key); });
}

void AtspiSnapshot::requestExtents(const ObjectRef& object, Node& n) {
  if (n.extents.requested) return;
  n.extents.requested = true;
  auto message = Message::methodCall(object, "org.a11y.atspi.Component", "GetExtents");
  message.appendUint32(ATSPI_COORD_TYPE_SCREEN);
  n.extents.call = send(object.bus, std::move(message));
}

void AtspiSnapshot::requestText(const ObjectRef& object, Node& n) {
  if (n.text.requested) return;
  n.text.requested = true;
  auto message = Message::methodCall(object, "org.a11y.atspi.Text", "GetText");
  message.appendInt32(0).appendInt32(-1);
  n.text.call = send(object.bus, std::move(message));
}

void AtspiSnapshot::requestValue(const ObjectRef& object, Node& n) {
  if (n.value.requested) return;
  n.value.requested = true;
  for (size_t i = 0; i < n.value.parts.size(); ++i) {
    n.value.parts[i] =
        send(object.bus, propertyGet(object, "org.a11y.atspi.Value", kValueParts[i]));
  }
}

void AtspiSnapshot::requestLabel(const ObjectRef& object, Node& n) {
  if (n.label.requested) return;
  n.label.requested = true;
  n.label.call = send(object.bus, Message::methodCall(object, kAccessible, "GetRelationSet"));
}

void AtspiSnapshot::prefetchFor(const ObjectRef& parent, const std::vector<ObjectRef>& children) {
  const std::string key = keyOf(parent);
  const bool ofApplication = parent.path == kRootPath && parent.bus != kRegistryBus;
  for (size_t i = 0; i < children.size() && i < kMaxPlacedEntries; ++i) {
    if (children[i].empty()) continue;
    Node& n = node(children[i]);
    if (!n.topLevel) n.topLevel = ofApplication;
    if (n.listedBy.empty()) {
      n.listedBy = key;
      n.listIndex = i;
    }
  }
  prefetchListUpTo(node(parent), kListAhead);
}

void AtspiSnapshot::prefetchListUpTo(Node& parent, size_t until) {
  if (!parent.children.value) return;
  const auto& list = *parent.children.value;
  const size_t end = std::min(until, list.size());
  for (; parent.coresSent < end; ++parent.coresSent) {
    const ObjectRef& child = list[parent.coresSent];
    if (child.empty() || !answering(child.bus)) continue;
    if (!roomAhead(child.bus)) break;
    Node& n = node(child);
    if (!n.role.requested) ++prefetched_;
    requestCore(child, n);
  }
}

void AtspiSnapshot::requestIndexedUpTo(const ObjectRef& parent, Node& n, size_t until) {
  for (; n.indexSent < until && n.indexSent <= INT32_MAX; ++n.indexSent) {
    if (!answering(parent.bus) || !roomAhead(parent.bus)) return;
    auto& slot = n.byIndex[n.indexSent];
    if (slot.requested) continue;
    slot.requested = true;
    auto message = Message::methodCall(parent, kAccessible, "GetChildAtIndex");
    message.appendInt32(static_cast<int32_t>(n.indexSent));
    slot.call = send(parent.bus, std::move(message));
    slot.call.onCompletion([this, key = keyOf(parent), index = n.indexSent] {
      arrivedIndexed_.emplace_back(key, index);
    });
  }
}

void AtspiSnapshot::indexedArrived(const std::string& parentKey, size_t index) {
  auto found = nodes_.find(parentKey);
  if (found == nodes_.end()) return;
  auto slot = found->second.byIndex.find(index);
  if (slot == found->second.byIndex.end() || slot->second.resolved) return;
  const ObjectRef parent = refOf(parentKey);
  const auto& child =
      resolve(parent.bus, slot->second, [&](const Message& m) { return childAtOf(parent, m); });
  if (!child || !answering(child->bus) || !roomAhead(child->bus)) return;
  Node& n = node(*child);
  if (!n.topLevel) n.topLevel = false;
  if (n.listedBy.empty()) {
    n.listedBy = parentKey;
    n.listIndex = index;
  }
  if (!n.role.requested) ++prefetched_;
  requestCore(*child, n);
}

void AtspiSnapshot::prefetchOwnReads(const ObjectRef& object, Node& n) {
  n.ownReadsSent = true;
  const auto& role = resolve(object.bus, n.role, [](const Message& m) { return readUint32(m); });
  const auto& states =
      resolve(object.bus, n.states, [](const Message& m) { return readStateSet(m); });
  // What no walk enters is not read ahead.
  if (role && states && isHiddenPopup(*role, *states, n.topLevel.value_or(false))) return;
  // A leaf needs no children call, and a long list is read by index as it is walked.
  const auto count = childCountOf(resolveProperties(object.bus, n.properties)).value_or(1);
  if (count > kWholeListLimit) sawLongList(object.bus);
  if (count != 0 && count <= kWholeListLimit) requestChildren(object, n);
  // What is not showing is not on screen: its bounds are not asked for.
  if (!states || (*states >> ATSPI_STATE_SHOWING) & 1) requestExtents(object, n);
  // A control without a name of its own is named by its label.
  if (role && takesNameFromLabel(*role) && hasNoName(n.properties.value)) requestLabel(object, n);
  if (role) {
    switch (roleInfo(*role).value) {
      case ValueKind::text:
        requestText(object, n);
        break;
      case ValueKind::staticText:
        if (hasNoName(n.properties.value)) requestText(object, n);
        break;
      case ValueKind::number:
      case ValueKind::scrollFraction:
        requestValue(object, n);
        break;
      default:
        break;
    }
  }
}

std::vector<ObjectRef> AtspiSnapshot::applications() {
  sync();
  if (!registered_) {
    auto reply = call(kRegistryBus, Message::methodCall(ObjectRef{kRegistryBus, kRootPath},
                                                        kAccessible, "GetChildren"));
    registered_ = readObjectRefList(reply.reply).value_or(std::vector<ObjectRef>{});
    // Every application's process, asked of the bus daemon at once.
    std::vector<std::pair<std::string, PendingCall>> asked;
    for (const auto& app : *registered_) {
      if (app.empty() || processIds_.contains(app.bus)) continue;
      processIds_[app.bus];
      asked.emplace_back(app.bus, PendingCall::send(bus_.connection(), processIdQuery(app.bus),
                                                    kBusCallTimeoutMs));
    }
    for (auto& [name, pending] : asked) {
      if (auto pid = readUint32(pending.wait().reply)) {
        processIds_[name] = static_cast<int32_t>(*pid);
      }
    }
  }
  return *registered_;
}

std::optional<int32_t> AtspiSnapshot::processId(const std::string& bus) {
  sync();
  if (auto found = processIds_.find(bus); found != processIds_.end()) return found->second;
  auto reply = callBlocking(bus_.connection(), processIdQuery(bus), kBusCallTimeoutMs);
  std::optional<int32_t> pid;
  if (auto value = readUint32(reply.reply)) pid = static_cast<int32_t>(*value);
  processIds_[bus] = pid;
  return pid;
}

std::optional<ObjectRef> AtspiSnapshot::applicationOf(int32_t pid) {
  for (const auto& app : applications()) {
    if (auto found = processIds_.find(app.bus);
        found != processIds_.end() && found->second == pid) {
      return app;
    }
  }
  return std::nullopt;
}

NodeCore AtspiSnapshot::core(const ObjectRef& object) {
  sync();
  if (object.empty()) return NodeCore{};
  Node& n = node(object);
  if (!n.asked) {
    n.asked = true;
    ++consumed_;
    // The walk has come this far in its list: the entries after it are read ahead.
    if (!n.listedBy.empty()) {
      if (auto parent = nodes_.find(n.listedBy); parent != nodes_.end()) {
        if (parent->second.children.value) {
          prefetchListUpTo(parent->second, n.listIndex + 1 + kListAhead);
        } else if (!parent->second.byIndex.empty()) {
          requestIndexedUpTo(refOf(n.listedBy), parent->second, n.listIndex + 1 + kIndexAhead);
        }
      }
    }
  }
  requestCore(object, n);
  NodeCore core;
  core.role = resolve(object.bus, n.role, [](const Message& m) { return readUint32(m); });
  core.states = resolve(object.bus, n.states, [](const Message& m) { return readStateSet(m); });
  if (const auto& properties = resolveProperties(object.bus, n.properties)) {
    core.name = properties->string("Name");
    core.description = properties->string("Description");
  }
  return core;
}

std::optional<std::vector<ObjectRef>> AtspiSnapshot::children(const ObjectRef& object) {
  sync();
  if (object.empty()) return std::nullopt;
  Node& n = node(object);
  // The element's own count, read in this snapshot: a leaf needs no call.
  if (!n.children.requested && n.properties.resolved && childCountOf(n.properties.value) == 0) {
    return std::vector<ObjectRef>{};
  }
  const bool firstRead = !n.children.resolved;
  requestChildren(object, n);
  auto list =
      resolve(object.bus, n.children, [&](const Message& m) { return childrenOf(object, m); });
  if (firstRead && list) prefetchFor(object, *list);
  return list;
}

std::optional<bool> AtspiSnapshot::isTopLevel(const ObjectRef& object) {
  sync();
  if (object.empty()) return std::nullopt;
  if (const Node& n = node(object); n.topLevel) return n.topLevel;
  auto up = parent(object);
  if (!up) return std::nullopt;
  const bool topLevel = up->path == kRootPath && up->bus != kRegistryBus;
  node(object).topLevel = topLevel;
  return topLevel;
}

std::optional<ObjectRef> AtspiSnapshot::parent(const ObjectRef& object) {
  sync();
  if (object.empty()) return std::nullopt;
  Node& n = node(object);
  if (!n.parent.requested) {
    n.parent.requested = true;
    n.parent.call = send(object.bus, propertyGet(object, kAccessible, "Parent"));
  }
  // An application's root has the registry above it; any other element's parent in another
  // application is not followed, as its children there are not.
  const bool applicationRoot = object.path == kRootPath;
  return resolve(object.bus, n.parent, [&](const Message& m) -> std::optional<ObjectRef> {
    auto ref = readObjectRef(m);
    if (!ref || isNullRef(*ref) || (!applicationRoot && ref->bus != object.bus)) {
      return std::nullopt;
    }
    return ref;
  });
}

std::optional<std::array<int32_t, 4>> AtspiSnapshot::extents(const ObjectRef& object) {
  sync();
  if (object.empty()) return std::nullopt;
  Node& n = node(object);
  requestExtents(object, n);
  return resolve(object.bus, n.extents, [](const Message& m) { return readRect(m); });
}

std::optional<std::string> AtspiSnapshot::text(const ObjectRef& object) {
  sync();
  if (object.empty()) return std::nullopt;
  Node& n = node(object);
  requestText(object, n);
  return resolve(object.bus, n.text, [](const Message& m) { return readString(m); });
}

std::optional<NodeValue> AtspiSnapshot::value(const ObjectRef& object) {
  sync();
  if (object.empty()) return std::nullopt;
  Node& n = node(object);
  requestValue(object, n);
  auto& slot = n.value;
  if (!slot.resolved) {
    slot.resolved = true;
    std::array<std::optional<double>, 3> parts;
    for (size_t i = 0; i < parts.size(); ++i) {
      if (!slot.parts[i].valid() || !answering(object.bus)) continue;
      parts[i] = readNumber(take(object.bus, slot.parts[i]).reply);
    }
    slot.parts = {};
    if (parts[0] && parts[1] && parts[2]) slot.value = NodeValue{*parts[0], *parts[1], *parts[2]};
    advanceWave();
  }
  return slot.value;
}

std::optional<std::vector<std::string>> AtspiSnapshot::actionNames(const ObjectRef& object) {
  sync();
  if (object.empty()) return std::nullopt;
  Node& n = node(object);
  if (n.actions.resolved) return n.actions.value;
  n.actions.requested = n.actions.resolved = true;
  // Asking an element without actions for them makes some toolkits complain on stderr.
  auto interfaces = readFirstStrings(
      call(object.bus, Message::methodCall(object, kAccessible, "GetInterfaces")).reply);
  if (!interfaces) return std::nullopt;
  if (std::find(interfaces->begin(), interfaces->end(), "org.a11y.atspi.Action") ==
      interfaces->end()) {
    n.actions.value = std::vector<std::string>{};
    return n.actions.value;
  }
  auto count =
      readInt32(call(object.bus, propertyGet(object, "org.a11y.atspi.Action", "NActions")).reply);
  if (!count) return std::nullopt;
  std::vector<PendingCall> asked;
  for (int32_t i = 0; i < *count && i < kMaxActions; ++i) {
    auto message = Message::methodCall(object, "org.a11y.atspi.Action", "GetName");
    message.appendInt32(i);
    asked.push_back(send(object.bus, std::move(message)));
  }
  std::vector<std::string> names;
  for (auto& pending : asked) {
    auto name = readString(take(object.bus, pending).reply);
    if (!name) return std::nullopt;
    names.push_back(std::move(*name));
  }
  n.actions.value = std::move(names);
  return n.actions.value;
}

}  // namespace quelt

namespace quelt {

std::optional<size_t> AtspiSnapshot::childCount(const ObjectRef& object) {
  sync();
  if (object.empty()) return std::nullopt;
  core(object);
  const auto count = childCountOf(node(object).properties.value);
  if (!count || *count < 0) return std::nullopt;
  if (*count > kWholeListLimit) sawLongList(object.bus);
  return static_cast<size_t>(*count);
}

std::optional<ObjectRef> AtspiSnapshot::childAt(const ObjectRef& parent, size_t index) {
  sync();
  if (parent.empty() || index > INT32_MAX) return std::nullopt;
  Node& n = node(parent);
  // The one asked for goes out whatever the bounds; those after it as far as they allow.
  if (auto& slot = n.byIndex[index]; !slot.requested) {
    slot.requested = true;
    auto message = Message::methodCall(parent, kAccessible, "GetChildAtIndex");
    message.appendInt32(static_cast<int32_t>(index));
    slot.call = send(parent.bus, std::move(message));
  }
  // A walk goes on from here (an id resolved by index starts further in).
  n.indexSent = std::max(n.indexSent, index + 1);
  requestIndexedUpTo(parent, n, index + 1 + kIndexAhead);
  const auto& child =
      resolve(parent.bus, n.byIndex[index], [&](const Message& m) { return childAtOf(parent, m); });
  if (child) {
    Node& c = node(*child);
    if (!c.topLevel) c.topLevel = parent.path == kRootPath && parent.bus != kRegistryBus;
    if (c.listedBy.empty()) {
      c.listedBy = keyOf(parent);
      c.listIndex = index;
    }
  }
  return child;
}

std::optional<ObjectRef> AtspiSnapshot::container(const ObjectRef& object) {
  sync();
  if (object.empty()) return std::nullopt;
  if (const Node& n = node(object); !n.listedBy.empty()) return refOf(n.listedBy);
  return parent(object);
}

std::optional<AtspiSnapshot::Clip>& AtspiSnapshot::clipOf(const ObjectRef& object) {
  sync();
  return node(object).clip;
}

}  // namespace quelt

namespace quelt {

std::optional<ObjectRef> AtspiSnapshot::labelledBy(const ObjectRef& object) {
  sync();
  if (object.empty()) return std::nullopt;
  Node& n = node(object);
  requestLabel(object, n);
  // A label of another application names nothing here.
  return resolve(object.bus, n.label, [&](const Message& m) -> std::optional<ObjectRef> {
    auto targets = readRelationTargets(m, ATSPI_RELATION_LABELLED_BY);
    if (!targets) return std::nullopt;
    for (auto& target : *targets) {
      if (!isNullRef(target) && target.bus == object.bus) return std::move(target);
    }
    return std::nullopt;
  });
}

}  // namespace quelt

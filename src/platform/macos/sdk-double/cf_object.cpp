// The registry and ledger of the double's objects, retain and release, type ids and equality.
#include "platform/macos/sdk-double/cf_object.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace quelt::framework_double {
namespace {

// A released object's shell is kept this long (in later releases) before it is freed, so that
// a release or use soon after the last one names the fault instead of touching freed memory.
// Under AddressSanitizer a use after the shell is gone is caught as well.
constexpr size_t kKeptShells = 1 << 15;

struct Registry {
  std::mutex mutex;
  std::unordered_set<const Object*> live;       // counted in the ledger
  std::unordered_set<const Object*> constants;  // never freed
  std::unordered_set<const Object*> released;   // shells of objects released to nothing
  std::deque<Object*> shells;                   // the same, oldest first
  uint64_t nextSerial = 1;
  std::string label;
  SeededFault seeded = SeededFault::none;
  std::vector<Backing*> backings;
  RunLoopCounts runLoop;
  PlatformRange range;

  ~Registry() {
    for (Object* shell : shells) delete shell;
  }
};

Registry& registry() {
  // Made on first use, from the constants' initialisers on; never destroyed, so constants
  // outlive every static that might release something at exit.
  static Registry* made = new Registry;
  return *made;
}

}  // namespace

void failUsage(const char* function, const std::string& problem) {
  std::fprintf(stderr, "framework double: %s: %s\n", function, problem.c_str());
  std::fflush(stderr);
  std::abort();
}

CFTypeRef adopt(Object* object) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  object->serial = r.nextSerial++;
  object->label = r.label;
  r.live.insert(object);
  return object;
}

CFTypeRef immortal(Object* object) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  object->immortal = true;
  object->serial = r.nextSerial++;
  r.constants.insert(object);
  return object;
}

Object& live(CFTypeRef ref, const char* function) {
  if (ref == nullptr) failUsage(function, "NULL reference");
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  const auto* object = static_cast<const Object*>(ref);
  if (r.live.count(object) != 0 || r.constants.count(object) != 0) {
    return *const_cast<Object*>(object);
  }
  if (r.released.count(object) != 0) {
    failUsage(function, "over-release: the " + std::to_string(object->type()) + "-type object #" +
                            std::to_string(object->serial) + " made during " +
                            (object->label.empty() ? "start-up" : object->label) +
                            " was already released to nothing");
  }
  failUsage(function, "a reference that is not a CoreFoundation object");
}

Backing& currentBacking(const char* function) {
  Registry& r = registry();
  if (r.backings.empty()) failUsage(function, "no backing platform is bound");
  return *r.backings.back();
}

BackingScope::BackingScope(Backing& backing) : backing_(backing) {
  registry().backings.push_back(&backing_);
}

BackingScope::~BackingScope() {
  std::vector<Backing*>& backings = registry().backings;
  for (auto it = backings.end(); it != backings.begin();) {
    if (*--it == &backing_) {
      backings.erase(it);
      break;
    }
  }
}

size_t liveObjectCount() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  return r.live.size();
}

std::string describeLiveObjects(size_t atMost) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  std::map<uint64_t, const Object*> bySerial;
  for (const Object* object : r.live) bySerial.emplace(object->serial, object);
  std::string text;
  size_t shown = 0;
  for (const auto& [serial, object] : bySerial) {
    if (shown++ == atMost) {
      text += "...\n";
      break;
    }
    text += "type " + std::to_string(object->type()) + " #" + std::to_string(serial) +
            " made during " + (object->label.empty() ? "start-up" : object->label) + "\n";
  }
  return text;
}

void setObjectLabel(std::string label) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.label = std::move(label);
}

void seedFault(SeededFault fault) { registry().seeded = fault; }

SeededFault takeSeededFault(SeededFault fault) {
  Registry& r = registry();
  if (r.seeded != fault) return SeededFault::none;
  r.seeded = SeededFault::none;
  return fault;
}

RunLoopCounts runLoopCounts() { return registry().runLoop; }

void countRunLoopTurn(bool poolPushed) {
  RunLoopCounts& counts = registry().runLoop;
  ++counts.turns;
  if (!poolPushed) ++counts.turnsWithoutPool;
}

PlatformRange lastPlatformRange() { return registry().range; }

void recordPlatformRange(int64_t location, int64_t length) {
  registry().range = PlatformRange{location, length};
}

}  // namespace quelt::framework_double

using namespace quelt::framework_double;

extern "C" {

CFTypeRef CFRetain(CFTypeRef cf) {
  Object& object = live(cf, "CFRetain");
  if (object.immortal) return cf;
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  ++object.references;
  return cf;
}

void CFRelease(CFTypeRef cf) {
  Object& object = live(cf, "CFRelease");
  if (object.immortal) return;
  Registry& r = registry();
  {
    std::lock_guard lock(r.mutex);
    if (--object.references > 0) return;
    r.live.erase(&object);
    r.released.insert(&object);
  }
  // Outside the lock: giving up the contents releases the items it held.
  object.dropContents();
  std::lock_guard lock(r.mutex);
  r.shells.push_back(&object);
  if (r.shells.size() > kKeptShells) {
    Object* oldest = r.shells.front();
    r.shells.pop_front();
    r.released.erase(oldest);
    delete oldest;
  }
}

CFTypeID CFGetTypeID(CFTypeRef cf) { return live(cf, "CFGetTypeID").type(); }

// Documented for any two objects; NULL is not an object (the real function crashes on it).
Boolean CFEqual(CFTypeRef cf1, CFTypeRef cf2) {
  Object& a = live(cf1, "CFEqual");
  Object& b = live(cf2, "CFEqual");
  if (&a == &b) return true;
  if (a.type() != b.type()) return false;
  return a.equals(b);
}

const CFAllocatorRef kCFAllocatorDefault = nullptr;

}  // extern "C"

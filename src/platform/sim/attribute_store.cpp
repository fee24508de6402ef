#include "platform/sim/attribute_store.h"

#include <cstring>

namespace quelt::sim {
namespace {

uint64_t load(const char* bytes, size_t count) {
  uint64_t word = 0;
  std::memcpy(&word, bytes, count);
  return word;
}

}  // namespace

AttributeStore::Key AttributeStore::Key::of(std::string_view name) {
  Key key;
  key.length = name.size();
  if (name.size() >= 8) {
    key.head = load(name.data(), 8);
    key.tail = load(name.data() + name.size() - 8, 8);
  } else {
    for (size_t i = 0; i < name.size(); ++i) {
      key.head |= uint64_t{static_cast<unsigned char>(name[i])} << (8 * i);
    }
  }
  return key;
}

size_t AttributeStore::index(std::string_view name) const {
  const Key key = Key::of(name);
  for (size_t i = 0; i < keys_.size(); ++i) {
    if (keys_[i] != key) continue;
    // Up to sixteen bytes the fingerprint is the whole name.
    if (name.size() <= 16 || std::string_view(entries_[i].first) == name) return i;
  }
  return entries_.size();
}

}  // namespace quelt::sim

#include "platform/sim/attribute_store.h"

#include <cstring>

namespace quelt::sim {
namespace {

// count is 4 or 8, so the copy is a single load.
uint64_t load(const char* bytes, size_t count) {
  if (count == 4) {
    uint32_t word = 0;
    std::memcpy(&word, bytes, 4);
    return word;
  }
  uint64_t word = 0;
  std::memcpy(&word, bytes, 8);
  return word;
}

}  // namespace

AttributeStore::Key AttributeStore::Key::of(std::string_view name) {
  Key key;
  key.length = name.size();
  const char* bytes = name.data();
  const size_t n = name.size();
  if (n >= 8) {
    key.head = load(bytes, 8);
    key.tail = load(bytes + n - 8, 8);
  } else if (n >= 4) {
    // The first and the last four bytes overlap and so hold the whole name.
    key.head = load(bytes, 4) | load(bytes + n - 4, 4) << 32;
  } else {
    for (size_t i = 0; i < n; ++i) {
      key.head |= uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
    }
  }
  return key;
}

size_t AttributeStore::index(std::string_view name) const {
  const Key key = Key::of(name);
  for (size_t i = 0; i < heads_.size(); ++i) {
    if (heads_[i] != key.head || keys_[i] != key) continue;
    // Up to sixteen bytes the fingerprint is the whole name.
    if (name.size() <= 16 || std::string_view(entries_[i].first) == name) return i;
  }
  return entries_.size();
}

}  // namespace quelt::sim

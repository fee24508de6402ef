#include "platform/sim/attribute_store.h"

#include <cstring>

namespace quelt::sim {
namespace {

uint64_t load8(const char* bytes) {
  uint64_t word = 0;
  std::memcpy(&word, bytes, 8);
  return word;
}

uint64_t load4(const char* bytes) {
  uint32_t word = 0;
  std::memcpy(&word, bytes, 4);
  return word;
}

}  // namespace

AttributeStore::Fingerprint AttributeStore::fingerprint(std::string_view name) {
  Fingerprint key;
  const char* bytes = name.data();
  const size_t n = name.size();
  key.length = n;
  if (n >= 8) {
    key.head = load8(bytes);
    key.tail = load8(bytes + n - 8);
  } else if (n >= 4) {
    // The first and the last four bytes overlap and so hold the whole name.
    key.head = load4(bytes) | load4(bytes + n - 4) << 32;
  } else {
    for (size_t i = 0; i < n; ++i) {
      key.head |= uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
    }
  }
  return key;
}

size_t AttributeStore::index(std::string_view name) const {
  const Fingerprint key = fingerprint(name);
  const uint64_t mask = bits(key);
  if ((present_ & mask) != mask) return entries_.size();
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Entry& entry = entries_[i];
    if (entry.key.head != key.head || !(entry.key == key)) continue;
    // Up to sixteen bytes the fingerprint is the whole name.
    if (key.length <= 16 || std::string_view(entry.first) == name) return i;
  }
  return entries_.size();
}

AttributeStore::iterator AttributeStore::erase(const_iterator it) {
  const iterator next = entries_.erase(it);
  present_ = 0;
  for (const Entry& entry : entries_) present_ |= bits(entry.key);
  return next;
}

}  // namespace quelt::sim

// The attribute values of one simulated element, looked up by name. A node holds about a dozen
// attributes and the tree walk reads most of them, so each name is kept beside a fingerprint
// (its length and first and last eight bytes) that settles almost every comparison without a
// string compare. Two bits per name in a word beside the entries answer most lookups of a name
// the node lacks without touching them. The interface is the part of a std::map the simulator
// uses.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/values.h"

namespace quelt::sim {

class AttributeStore {
 public:
  struct Fingerprint {
    uint64_t head = 0;  // the first eight bytes, or all of a shorter name
    uint64_t tail = 0;  // the last eight bytes of a longer name
    size_t length = 0;
    bool operator==(const Fingerprint&) const = default;
  };
  struct Entry {
    Fingerprint key;
    std::string first;  // the name
    AXValue second;
  };
  using iterator = std::vector<Entry>::iterator;
  using const_iterator = std::vector<Entry>::const_iterator;

  iterator begin() { return entries_.begin(); }
  iterator end() { return entries_.end(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  iterator find(std::string_view name) { return begin() + (locate(name) - entries_.data()); }
  const_iterator find(std::string_view name) const {
    return begin() + (locate(name) - entries_.data());
  }
  size_t count(std::string_view name) const {
    return locate(name) == entries_.data() + entries_.size() ? 0 : 1;
  }

  AXValue& operator[](std::string_view name) { return try_emplace(name).first->second; }

  // Adds the value under a name the store lacks; a present name keeps its value.
  template <class... Args>
  std::pair<iterator, bool> try_emplace(std::string_view name, Args&&... args) {
    const size_t at = static_cast<size_t>(locate(name) - entries_.data());
    if (at != entries_.size()) return {begin() + at, false};
    // A node gets its attributes one by one at load. Room for the usual number at once, then
    // small steps: fewer and steadier blocks than doubling leaves behind.
    if (entries_.size() == entries_.capacity()) entries_.reserve(entries_.size() + kStep);
    const Fingerprint key = fingerprint(name);
    entries_.push_back(Entry{key, std::string(name), AXValue(std::forward<Args>(args)...)});
    present_ |= bits(key);
    return {begin() + at, true};
  }
  template <class Value>
  std::pair<iterator, bool> emplace(std::string_view name, Value&& value) {
    return try_emplace(name, std::forward<Value>(value));
  }

  iterator erase(const_iterator it);

 private:
  static constexpr size_t kStep = 6;

  // Inline, like locate(): every read of the simulated accessibility service comes through here.
  static Fingerprint fingerprint(std::string_view name) {
    Fingerprint key;
    const char* bytes = name.data();
    const size_t n = name.size();
    key.length = n;
    if (n >= 8) {
      key.head = load<uint64_t>(bytes);
      key.tail = load<uint64_t>(bytes + n - 8);
    } else if (n >= 4) {
      // The first and the last four bytes overlap and so hold the whole name.
      key.head = uint64_t{load<uint32_t>(bytes)} | uint64_t{load<uint32_t>(bytes + n - 4)} << 32;
    } else {
      for (size_t i = 0; i < n; ++i) {
        key.head |= uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
      }
    }
    return key;
  }
  template <class Word>
  static Word load(const char* bytes) {
    Word word;
    std::memcpy(&word, bytes, sizeof(word));
    return word;
  }
  // The two bits of present_ a name sets. Names share bits, so a name whose bits are set may
  // still be absent; one with a bit clear is.
  static uint64_t bits(const Fingerprint& key) {
    const uint64_t mixed =
        (key.head * 0x9e3779b97f4a7c15u + key.tail + key.length) * 0xc2b2ae3d27d4eb4fu;
    return uint64_t{1} << (mixed >> 58) | uint64_t{1} << (mixed >> 52 & 63);
  }

  // The entry of name, or the end of the entries when it is absent. Pointers, not positions:
  // turning a position into an entry and back costs a multiplication and a division.
  const Entry* locate(std::string_view name) const {
    const Entry* const end = entries_.data() + entries_.size();
    const Fingerprint key = fingerprint(name);
    const uint64_t mask = bits(key);
    if ((present_ & mask) != mask) return end;
    for (const Entry* entry = entries_.data(); entry != end; ++entry) {
      if (entry->key.head != key.head || !(entry->key == key)) continue;
      // Up to sixteen bytes the fingerprint is the whole name.
      if (key.length <= 16 || std::string_view(entry->first) == name) return entry;
    }
    return end;
  }

  std::vector<Entry> entries_;
  uint64_t present_ = 0;  // the bits of every name held
};

}  // namespace quelt::sim

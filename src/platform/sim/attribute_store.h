// The attribute values of one simulated element, looked up by name. A node holds about a dozen
// attributes and the tree walk reads most of them, so the names are kept beside a fingerprint
// (length and first and last eight bytes) that settles almost every comparison without a
// string compare. The interface is the part of a std::map the simulator uses.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/values.h"

namespace quelt::sim {

class AttributeStore {
 public:
  using Entry = std::pair<std::string, AXValue>;
  using iterator = std::vector<Entry>::iterator;
  using const_iterator = std::vector<Entry>::const_iterator;

  iterator begin() { return entries_.begin(); }
  iterator end() { return entries_.end(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  iterator find(std::string_view name) { return begin() + index(name); }
  const_iterator find(std::string_view name) const { return begin() + index(name); }
  size_t count(std::string_view name) const { return index(name) == entries_.size() ? 0 : 1; }

  AXValue& operator[](std::string_view name) { return try_emplace(name).first->second; }

  // Adds the value under a name the store lacks; a present name keeps its value.
  template <class... Args>
  std::pair<iterator, bool> try_emplace(std::string_view name, Args&&... args) {
    const size_t at = index(name);
    if (at != entries_.size()) return {begin() + at, false};
    const Key key = Key::of(name);
    heads_.push_back(key.head);
    keys_.push_back(key);
    entries_.emplace_back(std::piecewise_construct, std::forward_as_tuple(name),
                          std::forward_as_tuple(std::forward<Args>(args)...));
    return {begin() + at, true};
  }
  template <class Value>
  std::pair<iterator, bool> emplace(std::string_view name, Value&& value) {
    return try_emplace(name, std::forward<Value>(value));
  }

  iterator erase(const_iterator it) {
    const auto at = it - entries_.cbegin();
    heads_.erase(heads_.begin() + at);
    keys_.erase(keys_.begin() + at);
    return entries_.erase(it);
  }

 private:
  struct Key {
    uint64_t head = 0;  // the first up to eight bytes
    uint64_t tail = 0;  // the last up to eight bytes
    size_t length = 0;

    static Key of(std::string_view name);
    bool operator==(const Key&) const = default;
  };

  // The position of name, or size() when it is absent.
  size_t index(std::string_view name) const;

  // Parallel to entries_. The scan runs over the heads alone: the names a node holds nearly
  // always differ in their first eight bytes.
  std::vector<uint64_t> heads_;
  std::vector<Key> keys_;
  std::vector<Entry> entries_;
};

}  // namespace quelt::sim

/*
 * Erases an entry, then rebuilds present_ from the names left, since names may share bits.
 */
#include "platform/sim/attribute_store.h"

namespace quelt::sim {

AttributeStore::iterator AttributeStore::erase(const_iterator it) {
  const iterator next = entries_.erase(it);
  present_ = 0;
  for (const Entry& entry : entries_) present_ |= bits(entry.key);
  return next;
}

}  // namespace quelt::sim

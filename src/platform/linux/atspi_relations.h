// AT-SPI's relation sets (GetRelationSet, "a(ua(so))"): the elements an element is related to,
// by kind of relation.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/linux/dbus_message_io.h"

namespace quelt {

// The targets of the relations of that kind (AtspiRelationType) in a GetRelationSet reply, in
// the order given; empty when there is none; nothing when the reply is not a relation set.
std::optional<std::vector<ObjectRef>> readRelationTargets(const Message& reply, uint32_t kind);

}  // namespace quelt

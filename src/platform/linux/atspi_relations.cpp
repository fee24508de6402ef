/*
 * Decodes the D-Bus body of a GetRelationSet reply into the targets of one kind of relation.
 * readRelationTargets walks the outer array with nested iterators and hands each entry of a
 * matching relation to refAt, which turns one (so) struct into an ObjectRef. One malformed target
 * of the wanted kind fails the whole read, so a caller gets no partial list.
 */
#include "platform/linux/atspi_relations.h"

#include <dbus/dbus.h>

namespace quelt {
namespace {

std::optional<ObjectRef> refAt(DBusMessageIter& iter) {
  if (dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_STRUCT) return std::nullopt;
  DBusMessageIter fields;
  dbus_message_iter_recurse(&iter, &fields);
  const char* parts[2] = {nullptr, nullptr};
  for (const char*& part : parts) {
    const int type = dbus_message_iter_get_arg_type(&fields);
    // Both types are read through a const char* that points into the message.
    if (type != DBUS_TYPE_STRING && type != DBUS_TYPE_OBJECT_PATH) return std::nullopt;
    dbus_message_iter_get_basic(&fields, &part);
    dbus_message_iter_next(&fields);
  }
  return ObjectRef{parts[0] ? parts[0] : "", parts[1] ? parts[1] : ""};
}

}  // namespace

std::optional<std::vector<ObjectRef>> readRelationTargets(const Message& reply, uint32_t kind) {
  DBusMessageIter iter;
  if (!reply || !dbus_message_iter_init(reply.get(), &iter) ||
      dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_ARRAY) {
    return std::nullopt;
  }
  DBusMessageIter relations;
  dbus_message_iter_recurse(&iter, &relations);
  std::vector<ObjectRef> targets;
  for (; dbus_message_iter_get_arg_type(&relations) == DBUS_TYPE_STRUCT;
       dbus_message_iter_next(&relations)) {
    DBusMessageIter relation;
    dbus_message_iter_recurse(&relations, &relation);
    if (dbus_message_iter_get_arg_type(&relation) != DBUS_TYPE_UINT32) return std::nullopt;
    dbus_uint32_t type = 0;
    dbus_message_iter_get_basic(&relation, &type);
    if (!dbus_message_iter_next(&relation) ||
        dbus_message_iter_get_arg_type(&relation) != DBUS_TYPE_ARRAY) {
      return std::nullopt;
    }
    // Skipped only after its shape was checked: a relation of another kind without a target array
    // still fails the read.
    if (type != kind) continue;
    DBusMessageIter refs;
    dbus_message_iter_recurse(&relation, &refs);
    // Runs to the end of the array, not just while structs follow, so that refAt can refuse an
    // entry of another type.
    for (; dbus_message_iter_get_arg_type(&refs) != DBUS_TYPE_INVALID;
         dbus_message_iter_next(&refs)) {
      auto ref = refAt(refs);
      if (!ref) return std::nullopt;
      targets.push_back(std::move(*ref));
    }
  }
  return targets;
}

}  // namespace quelt

/*
 * Checks readRelationTargets against replies built in memory with libdbus, so no accessibility bus
 * is needed. relationSet writes the nested containers that the reader then walks in the same
 * order. The cases keep two results apart: an empty list for a well-formed reply without the
 * wanted kind, and nothing at all for a reply of another shape.
 */
#include "platform/linux/atspi_relations.h"

#include <atspi/atspi-constants.h>
#include <dbus/dbus.h>
#include <gtest/gtest.h>

#include <utility>

namespace quelt {
namespace {

using Relation = std::pair<dbus_uint32_t, std::vector<ObjectRef>>;

// A GetRelationSet reply ("a(ua(so))") as a toolkit sends it.
Message relationSet(const std::vector<Relation>& relations) {
  Message message(dbus_message_new(DBUS_MESSAGE_TYPE_METHOD_RETURN));
  DBusMessageIter iter, list;
  dbus_message_iter_init_append(message.get(), &iter);
  dbus_message_iter_open_container(&iter, DBUS_TYPE_ARRAY, "(ua(so))", &list);
  for (const auto& [kind, targets] : relations) {
    DBusMessageIter relation, refs;
    // libdbus takes no signature for a struct, hence nullptr; the arrays must name their element
    // type.
    dbus_message_iter_open_container(&list, DBUS_TYPE_STRUCT, nullptr, &relation);
    dbus_message_iter_append_basic(&relation, DBUS_TYPE_UINT32, &kind);
    dbus_message_iter_open_container(&relation, DBUS_TYPE_ARRAY, "(so)", &refs);
    for (const ObjectRef& target : targets) {
      DBusMessageIter ref;
      const char* bus = target.bus.c_str();
      const char* path = target.path.c_str();
      dbus_message_iter_open_container(&refs, DBUS_TYPE_STRUCT, nullptr, &ref);
      dbus_message_iter_append_basic(&ref, DBUS_TYPE_STRING, &bus);
      dbus_message_iter_append_basic(&ref, DBUS_TYPE_OBJECT_PATH, &path);
      dbus_message_iter_close_container(&refs, &ref);
    }
    // Containers close from the innermost out: libdbus does not allow a parent to be appended to
    // or closed while a child is open.
    dbus_message_iter_close_container(&relation, &refs);
    dbus_message_iter_close_container(&list, &relation);
  }
  dbus_message_iter_close_container(&iter, &list);
  return message;
}

TEST(AtspiRelations, TheTargetsOfOneKindOfRelationInOrder) {
  const ObjectRef label{":1.5", "/org/a11y/atspi/accessible/12"};
  const ObjectRef other{":1.5", "/org/a11y/atspi/accessible/13"};
  const ObjectRef group{":1.5", "/org/a11y/atspi/accessible/14"};
  // The group relation comes first, so reading LABELLED_BY has to step over a relation of another
  // kind and go on.
  const auto reply = relationSet(
      {{ATSPI_RELATION_MEMBER_OF, {group}}, {ATSPI_RELATION_LABELLED_BY, {label, other}}});
  EXPECT_EQ(readRelationTargets(reply, ATSPI_RELATION_LABELLED_BY),
            (std::vector<ObjectRef>{label, other}));
  EXPECT_EQ(readRelationTargets(reply, ATSPI_RELATION_MEMBER_OF), std::vector<ObjectRef>{group});
  // An absent kind must compare equal to an empty vector, which an empty optional would not.
  EXPECT_EQ(readRelationTargets(reply, ATSPI_RELATION_LABEL_FOR), std::vector<ObjectRef>{});
  EXPECT_EQ(readRelationTargets(relationSet({}), ATSPI_RELATION_LABELLED_BY),
            std::vector<ObjectRef>{});
}

TEST(AtspiRelations, AReplyThatIsNoRelationSetReadsAsNothing) {
  EXPECT_FALSE(readRelationTargets(Message(), ATSPI_RELATION_LABELLED_BY));
  // A valid message whose only argument is a string: it passes dbus_message_iter_init and is
  // refused by the check for an outer array.
  Message text(dbus_message_new(DBUS_MESSAGE_TYPE_METHOD_RETURN));
  const char* value = "Email";
  dbus_message_append_args(text.get(), DBUS_TYPE_STRING, &value, DBUS_TYPE_INVALID);
  EXPECT_FALSE(readRelationTargets(text, ATSPI_RELATION_LABELLED_BY));
}

}  // namespace
}  // namespace quelt

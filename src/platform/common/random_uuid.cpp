#include "platform/common/random_uuid.h"

#include <uuid/uuid.h>

namespace quelt {

std::string randomUuidString() {
  uuid_t uuid;
  // Always the random variant (never time- or MAC-based), from getrandom() or /dev/urandom.
  uuid_generate_random(uuid);
  char text[37];
  uuid_unparse_upper(uuid, text);
  return std::string(text, 36);
}

}  // namespace quelt

#include "platform/linux/window_owner.h"

namespace quelt {

std::optional<int32_t> windowOwner(std::optional<int32_t> claimed,
                                   const ServerClientProcess& server) {
  if (!server.asked) return claimed;
  return server.pid;
}

}  // namespace quelt

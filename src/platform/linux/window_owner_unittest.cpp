#include "platform/linux/window_owner.h"

#include <gtest/gtest.h>

namespace quelt {
namespace {

TEST(WindowOwner, TheServerKnowsBetterThanTheWindowsClaim) {
  const ServerClientProcess noExtension{};
  const auto server = [](std::optional<int32_t> pid) { return ServerClientProcess{true, pid}; };
  struct Case {
    std::optional<int32_t> claimed;
    ServerClientProcess server;
    std::optional<int32_t> owner;
  };
  const Case cases[] = {
      {700, server(700), 700},
      {700, server(900), 900},  // an impostor claiming process 700 is process 900's
      {std::nullopt, server(900), 900},
      {700, server(std::nullopt), std::nullopt},  // a remote client: its claim proves nothing
      {std::nullopt, server(std::nullopt), std::nullopt},
      {700, noExtension, 700},
      {std::nullopt, noExtension, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(windowOwner(c.claimed, c.server), c.owner)
        << c.claimed.value_or(-1) << " " << c.server.asked << " " << c.server.pid.value_or(-1);
  }
}

}  // namespace
}  // namespace quelt

// Which process a window belongs to. A window's _NET_WM_PID is written by the window's own
// client and may name any process; the X server knows the process behind each local client
// (the X-Resource extension's client ids, from the socket's peer credentials).
#pragma once

#include <cstdint>
#include <optional>

namespace quelt {

// What the X server says of the client that made a window.
struct ServerClientProcess {
  bool asked = false;          // the server has X-Resource 1.2 (whether it answered or not)
  std::optional<int32_t> pid;  // the client's process; none for a client it knows none of
};

// The server's answer when it has one: a window whose claimed process is not its client's
// belongs to its client's, and a window of a client of no known process (a remote one) to
// none. Only a server without the extension leaves the claim to decide.
std::optional<int32_t> windowOwner(std::optional<int32_t> claimed,
                                   const ServerClientProcess& server);

}  // namespace quelt

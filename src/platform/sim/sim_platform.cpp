// The services SimDesktop hands out: its own. A file of its own so that a build can hand out
// others laid over them (the macOS framework double's build does).
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_state.h"

namespace quelt {

Platform& SimDesktop::platform() { return state_->platform; }

}  // namespace quelt

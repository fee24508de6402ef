/*
 * Keeps simulated time and changes the desktop as that time passes. Scheduled changes wait in a
 * map sorted by due time; a pause only moves the clock forward, and the changes it makes due are
 * applied when applyDue next runs.
 */
#include "platform/sim/sim_clock.h"

#include "platform/sim/sim_state.h"

namespace quelt::sim {

void applyChange(Desktop& desktop, const Change& change) {
  switch (change.kind) {
    case Change::Kind::set:
      desktop.nodes[change.node].attributes[change.attribute] = change.value;
      break;
    case Change::Kind::remove: {
      auto& attributes = desktop.nodes[change.node].attributes;
      // Removing an absent attribute does nothing.
      if (auto it = attributes.find(change.attribute); it != attributes.end()) attributes.erase(it);
      break;
    }
    case Change::Kind::frontmost: {
      const FrontmostPatch& patch = change.frontmost;
      if (patch.lsappinfo) desktop.frontmost.lsappinfo = *patch.lsappinfo;
      if (patch.windowList) desktop.frontmost.windowList = *patch.windowList;
      if (patch.workspace) desktop.frontmost.workspace = *patch.workspace;
      break;
    }
  }
}

Timeline::Timeline(Desktop& desktop, double start) : startSeconds(start), desktop_(desktop) {
  for (const TimedChanges& timed : desktop.timeline) {
    // A change's own delay adds to its group's time: 1,000,000 and 500,000 give 1,500,000
    // microseconds.
    for (const Change& change : timed.changes) schedule(change, timed.atUs + change.afterUs);
  }
  applyDue();
}

void Timeline::schedule(const Change& change, uint64_t dueUs) {
  // The running number keeps keys unique, so changes due together are all kept, in scheduling
  // order.
  pending.emplace(std::make_pair(dueUs, nextOrder_++), change);
}

void Timeline::applyDueChanges() {
  while (!pending.empty() && pending.begin()->first.first <= elapsedUs) {
    // Applied before the erase, which destroys the change.
    applyChange(desktop_, pending.begin()->second);
    pending.erase(pending.begin());
  }
}

double SimClock::now() {
  state_.enter();
  return state_.timeline.startSeconds + static_cast<double>(state_.timeline.elapsedUs) / 1e6;
}

void SimClock::sleepMicroseconds(uint32_t microseconds) {
  state_.enter();
  state_.timeline.advance(microseconds);
}

}  // namespace quelt::sim

#include "mcp/observed_tree.h"

#include <algorithm>
#include <optional>

#include "observation/attribute_readers.h"
#include "observation/node_sink.h"
#include "observation/tree_snapshot.h"

namespace quelt::mcp {
namespace {

// The bounds observe puts on a request's maxNodes.
constexpr int64_t kMinMaxNodes = 1;
constexpr int64_t kMaxMaxNodes = 2000;

// Builds the record tree as the walk hands it over and keeps each node's element beside it.
class ElementKeepingTreeBuilder : public NodeSink {
 public:
  void nodeElement(const Element& element) override { tree_.elements.push_back(element); }
  void beginNode(NodeRecord& node) override {
    NodeRecord* made = nullptr;
    if (open_.empty()) {
      made = &root_.emplace(std::move(node));
    } else {
      made = &open_.back()->children.emplace_back(std::move(node));
    }
    open_.push_back(made);
  }
  // A parent's children vector grows only while none of its children is open.
  void endNode(const NodeRecord&) override { open_.pop_back(); }

  ObservedTree take() {
    tree_.root = std::move(root_).value_or(NodeRecord{});
    return std::move(tree_);
  }

 private:
  ObservedTree tree_;
  std::optional<NodeRecord> root_;
  std::vector<NodeRecord*> open_;
};

}  // namespace

ObservedTree observeTree(QueltDesktopControlHelper& helper, int32_t pid, int64_t maxNodes) {
  ElementKeepingTreeBuilder builder;
  Accessibility& ax = helper.platform().accessibility;
  walkTree(ax, treeRoot(ax, pid), pid, "focused-window",
           std::clamp(maxNodes, kMinMaxNodes, kMaxMaxNodes), builder, StateReads::read);
  return builder.take();
}

}  // namespace quelt::mcp

// What the MCP layer reads from the helper's observation: the foreground identity, the nodes
// numbered by mark, and the captured image. Everything that knows the observation's shape is
// here, so the rest of the layer works on these structs alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/screen_capture.h"
#include "platform/values.h"
#include "protocol/json.h"

namespace quelt::mcp {

struct MarkedNode {
  int64_t mark = 0;  // 1 for the root, then depth first, parents before children
  int depth = 0;     // 0 for the root
  std::string elementId;
  std::string role;
  std::optional<std::string> title;
  std::optional<std::string> value;
  std::optional<Rect> bounds;  // display points
  bool enabled = true;
  bool focused = false;
  bool sensitive = false;
};

// The captured image as the observation carries it: its size in pixels (one pixel per display
// point) and its PNG bytes in Base64.
struct ObservedCapture {
  int width = 0;
  int height = 0;
  std::string pngBase64;
};

struct MarkedObservation {
  // The observation record with "mark" added to every node and without the capture's data;
  // the tool result's structuredContent.
  Json structured;
  std::string observationId;
  int32_t processId = 0;
  std::string foregroundApplication;
  std::optional<std::string> windowTitle;
  std::vector<MarkedNode> nodes;  // nodes[i].mark == i + 1
  std::optional<ObservedCapture> capture;
};

// Numbers the nodes of the helper's observation record and takes it apart.
MarkedObservation markObservation(Json record);

// The capture's pixels, or nothing when its image cannot be decoded.
std::optional<CapturedImage> capturePixels(const ObservedCapture& capture);

}  // namespace quelt::mcp

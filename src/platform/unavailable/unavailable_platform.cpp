/*
 * Implements all the platform services in one object that has nothing to offer: queries come back
 * empty, accessibility calls fail and input events go nowhere. The clock is real, though, and
 * capture requests are still answered, with an error passed to their handler on another thread.
 * UnavailableDesktop owns the object and hands out the Platform bundle inside it.
 */
#include "platform/unavailable/unavailable_platform.h"

#include <chrono>
#include <thread>

namespace quelt {

class UnavailablePlatform : public Accessibility,
                            public Events,
                            public Display,
                            public Workspace,
                            public Processes,
                            public ScreenCapture,
                            public InputSources,
                            public Clock,
                            public HostInfo {
 public:
  // The object fills all nine places of the bundle, each time as another of its base classes. The
  // bundle refers back to this very object, so a copy's bundle would still lead to the first one.
  UnavailablePlatform() : platform{*this, *this, *this, *this, *this, *this, *this, *this, *this} {}

  bool isProcessTrusted() override { return false; }
  void promptForTrust() override {}
  Element applicationElement(int32_t) override { return Element(); }
  // The output value is left as the caller set it, so only the result tells that nothing was read.
  AXResult copyAttributeValue(const Element&, std::string_view, std::optional<AXValue>&) override {
    return kAXFailure;
  }
  AXResult setAttributeValue(const Element&, std::string_view, const AXValue&) override {
    return kAXFailure;
  }
  AXResult isAttributeSettable(const Element&, std::string_view, bool& settable) override {
    // Written even though the call fails, so a caller never reads an unset flag.
    settable = false;
    return kAXFailure;
  }
  AXResult copyActionNames(const Element&, std::optional<AXValue>&) override { return kAXFailure; }
  AXResult performAction(const Element&, std::string_view) override { return kAXFailure; }
  AXResult copyParameterizedAttributeValue(const Element&, std::string_view, const AXValue&,
                                           std::optional<AXValue>&) override {
    return kAXFailure;
  }
  bool isSameElement(const Element&, const Element&) override { return false; }

  std::optional<InputEvent> createMouseEvent(EventType, Point, MouseButton) override {
    return std::nullopt;
  }
  std::optional<InputEvent> createKeyboardEvent(uint16_t, bool) override { return std::nullopt; }
  std::optional<InputEvent> createScrollWheelEvent(int32_t, int32_t, int32_t) override {
    return std::nullopt;
  }
  void post(const InputEvent&) override {}
  void warpMouseCursor(Point) override {}

  uint32_t mainDisplayID() override { return 0; }
  Rect mainDisplayBounds() override { return Rect{}; }
  bool preflightScreenCaptureAccess() override { return false; }
  void requestScreenCaptureAccess() override {}

  std::optional<RunningApplication> runningApplication(int32_t) override { return std::nullopt; }
  std::optional<RunningApplication> frontmostApplication() override { return std::nullopt; }
  std::optional<std::vector<ScreenWindow>> onScreenWindowList() override { return std::nullopt; }

  ProcessRun run(const std::string&, const std::vector<std::string>&, double) override {
    // The same default result that the simulated desktop gives for a tool it cannot launch.
    return ProcessRun{};
  }

  // The handler never runs on the caller's thread, so a caller may hold a lock that the handler
  // takes. It is moved into the thread because the parameter is gone once this returns. Nothing
  // joins the thread, so whatever the handler refers to must live until it has run.
  void getShareableContent(ContentHandler handler) override {
    std::thread([h = std::move(handler)] {
      h(std::nullopt, CaptureError{"no screen capture service on this platform"});
    }).detach();
  }
  void captureImage(const CaptureDisplay&, int, int, bool, ImageHandler handler) override {
    std::thread([h = std::move(handler)] {
      h(nullptr, CaptureError{"no screen capture service on this platform"});
    }).detach();
  }
  std::optional<std::vector<uint8_t>> pngRepresentation(const CapturedImage&) override {
    return std::nullopt;
  }

  std::optional<nlohmann::json> copyPreference(std::string_view, std::string_view) override {
    return std::nullopt;
  }
  std::optional<std::vector<InputSource>> createInputSourceList(const InputSourceFilter*,
                                                                bool) override {
    return std::nullopt;
  }
  std::optional<std::string> inputSourceID(const InputSource&) override { return std::nullopt; }
  int selectInputSource(const InputSource&) override { return -1; }

  double now() override {
    using namespace std::chrono;
    // Seconds with their fraction, so 1500 ms after the epoch is 1.5. This is wall-clock time and
    // can jump when the system clock is set.
    return duration<double>(system_clock::now().time_since_epoch()).count();
  }
  void sleepMicroseconds(uint32_t microseconds) override {
    // Really blocks the calling thread, for at least the time asked.
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
  }

  std::optional<std::string> mainBundleIdentifier() override { return std::nullopt; }
  std::string platformName() override { return "macos"; }
  std::string backendName() override { return "macos-ax"; }

  Platform platform;
};

UnavailableDesktop::UnavailableDesktop() : impl_(std::make_unique<UnavailablePlatform>()) {}
// Defined here because the unique_ptr needs the complete UnavailablePlatform to delete it, and the
// header only declares that class.
UnavailableDesktop::~UnavailableDesktop() = default;
// The reference is good only as long as this UnavailableDesktop lives.
Platform& UnavailableDesktop::platform() { return impl_->platform; }

}  // namespace quelt

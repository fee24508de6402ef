// Must be reported: a Create result that is never released.
#include <CoreFoundation/CoreFoundation.h>

CFIndex length(const char* text) {
  CFStringRef string = CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text), 3,
                                               kCFStringEncodingUTF8, false);
  if (string == nullptr) return 0;
  return CFStringGetLength(string);
}

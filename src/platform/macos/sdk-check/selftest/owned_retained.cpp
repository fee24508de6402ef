// Must be reported: a Create result kept with CFRef::retain, which adds a reference that
// nothing releases.
#include "platform/macos/cf_ref.h"

using quelt::macos::CFRef;

CFIndex length(const UInt8* bytes) {
  CFRef<CFStringRef> text = CFRef<CFStringRef>::retain(
      CFStringCreateWithBytes(nullptr, bytes, 3, kCFStringEncodingUTF8, false));
  return text ? CFStringGetLength(text.get()) : 0;
}

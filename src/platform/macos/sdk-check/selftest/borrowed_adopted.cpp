// Must be reported: a Get result kept with CFRef::adopt, which releases what it never owned.
#include "platform/macos/cf_ref.h"

using quelt::macos::CFRef;

bool first(CFArrayRef list) {
  CFRef<CFTypeRef> item = CFRef<CFTypeRef>::adopt(CFArrayGetValueAtIndex(list, 0));
  return static_cast<bool>(item);
}

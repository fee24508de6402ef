// Must be reported: a value borrowed from an array (Get rule) released as if it were ours.
#include <CoreFoundation/CoreFoundation.h>

void drop(CFArrayRef list) {
  const void* first = CFArrayGetValueAtIndex(list, 0);
  CFRelease(first);
}

// Must be refused: under ARC an object pointer does not become a CoreFoundation one without
// saying what happens to its ownership.
#include <Foundation/Foundation.h>

CFStringRef describe(NSString* text) { return (CFStringRef)text; }

// Must be refused: in C++ an integer does not become one of the SDK's enumerations unasked,
// and the older value-type spellings are plain integers.
#include <ApplicationServices/ApplicationServices.h>

AXValueRef point(const CGPoint& where) { return AXValueCreate(kAXValueCGPointType, &where); }

// Must be refused: under ARC dispatch objects are released by the compiler.
#include <dispatch/dispatch.h>

void finish() {
  dispatch_semaphore_t done = dispatch_semaphore_create(0);
  dispatch_release(done);
}

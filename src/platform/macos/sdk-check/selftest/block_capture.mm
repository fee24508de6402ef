// Must be refused: a block may write a captured local only when it is declared __block.
#include <dispatch/dispatch.h>

int wait() {
  int result = 0;
  dispatch_block_t store = ^{
    result = 1;
  };
  store();
  return result;
}

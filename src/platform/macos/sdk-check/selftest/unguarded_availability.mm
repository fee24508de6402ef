// Must be refused: a call newer than the deployment target without an @available guard.
#include <Foundation/Foundation.h>

__attribute__((availability(macos, introduced = 15.0))) void fromMacOS15(void);

void call() { fromMacOS15(); }

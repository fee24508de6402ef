#include "platform/macos/mac_processes.h"

#include <Foundation/Foundation.h>
#include <dispatch/dispatch.h>
#include <signal.h>

namespace quelt::macos {
namespace {

// A child that ignores the watchdog's terminate request gets this much longer before it is
// killed, so that no child can hold the helper for good.
constexpr double kKillGraceSeconds = 1.0;

NSString* nsString(const std::string& text) {
  return [[NSString alloc] initWithBytes:text.data()
                                  length:text.size()
                                encoding:NSUTF8StringEncoding];
}

dispatch_time_t afterSeconds(double seconds) {
  return dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>(seconds * NSEC_PER_SEC));
}

}  // namespace

ProcessRun MacProcesses::run(const std::string& executable,
                             const std::vector<std::string>& arguments, double timeoutSeconds) {
  ProcessRun result;
  @autoreleasepool {
    NSString* path = nsString(executable);
    if (path == nil) return result;
    NSMutableArray<NSString*>* taskArguments = [[NSMutableArray alloc] init];
    for (const std::string& argument : arguments) {
      NSString* text = nsString(argument);
      if (text == nil) return result;
      [taskArguments addObject:text];
    }
    NSTask* task = [[NSTask alloc] init];
    task.executableURL = [NSURL fileURLWithPath:path];
    task.arguments = taskArguments;
    NSPipe* output = [NSPipe pipe];
    task.standardOutput = output;
    task.standardError = NSFileHandle.fileHandleWithNullDevice;
    NSError* launchError = nil;
    if (![task launchAndReturnError:&launchError]) return result;  // the error is dropped
    result.launched = true;

    // The watchdog touches nothing but the child. It is cancelled once the wait is over, so
    // it never acts on a child that has been reaped (whose process id may be reused).
    dispatch_queue_global_t queue = dispatch_get_global_queue(QOS_CLASS_DEFAULT, 0);
    dispatch_block_t terminate = dispatch_block_create(0, ^{
      if (task.running) [task terminate];
    });
    const int pid = task.processIdentifier;
    dispatch_block_t forceKill = dispatch_block_create(0, ^{
      if (task.running) ::kill(pid, SIGKILL);
    });
    dispatch_after(afterSeconds(timeoutSeconds), queue, terminate);
    dispatch_after(afterSeconds(timeoutSeconds + kKillGraceSeconds), queue, forceKill);

    // Read to the end before waiting: a child that fills the pipe would otherwise block on
    // its write while we block on its exit. The end comes when the child exits or is ended.
    // The error-returning read: the plain one raises an exception on a failed read, which
    // nothing here would catch. After a failure nothing that was read is used.
    NSError* readError = nil;
    NSData* bytes = [output.fileHandleForReading readDataToEndOfFileAndReturnError:&readError];
    [task waitUntilExit];
    dispatch_block_cancel(terminate);
    dispatch_block_cancel(forceKill);

    result.terminationStatus = task.terminationReason == NSTaskTerminationReasonExit
                                   ? task.terminationStatus
                                   : -1;  // ended by a signal
    if (bytes.length > 0) {
      result.output.assign(static_cast<const char*>(bytes.bytes), bytes.length);
    }
  }
  return result;
}

}  // namespace quelt::macos

/* Counts the D-Bus method calls the helper sends (all of them go through
 * dbus_connection_send_with_reply), and the distinct objects they go to, into a
 * file the benchmark reads: LD_PRELOAD this library and name the file in
 * QUELT_BENCH_CALL_COUNTS. The file holds four 64-bit words: calls, distinct objects, a
 * generation the benchmark raises to start a new count of distinct objects, and a switch that,
 * while not 0, appends each call's interface and member as a line to the same name plus ".log". */
#define _GNU_SOURCE
#include <dbus/dbus.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

enum { kWords = 4, kSlots = 1 << 16 };

static volatile uint64_t* counts;
static uint64_t seenGeneration;
static uint64_t seen[kSlots]; /* open addressing over path hashes; 0 is empty */

static int logFd = -1;

static void attach(void) {
  static int tried;
  if (tried) return;
  tried = 1;
  const char* path = getenv("QUELT_BENCH_CALL_COUNTS");
  if (!path) return;
  int fd = open(path, O_RDWR);
  if (fd < 0) return;
  void* map = mmap(NULL, kWords * sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  if (map != MAP_FAILED) counts = map;
  char log[4096];
  if (strlen(path) + 5 < sizeof log) {
    strcpy(log, path);
    strcat(log, ".log");
    logFd = open(log, O_WRONLY | O_APPEND | O_CREAT, 0600);
  }
}

static uint64_t hash(const char* a, const char* b) {
  uint64_t h = 1469598103934665603ull;
  for (const char* s = a; s && *s; ++s) h = (h ^ (unsigned char)*s) * 1099511628211ull;
  h = (h ^ '\n') * 1099511628211ull;
  for (const char* s = b; s && *s; ++s) h = (h ^ (unsigned char)*s) * 1099511628211ull;
  return h ? h : 1;
}

static void count(DBusMessage* message) {
  attach();
  if (!counts || dbus_message_get_type(message) != DBUS_MESSAGE_TYPE_METHOD_CALL) return;
  __atomic_add_fetch(&counts[0], 1, __ATOMIC_RELAXED);
  if (counts[3] && logFd >= 0) {
    char line[256];
    const char* interface = dbus_message_get_interface(message);
    const char* member = dbus_message_get_member(message);
    int n =
        snprintf(line, sizeof line, "%s.%s\n", interface ? interface : "", member ? member : "");
    if (n > 0 && (size_t)n < sizeof line) (void)!write(logFd, line, (size_t)n);
  }
  uint64_t generation = counts[2];
  if (generation != seenGeneration) {
    memset(seen, 0, sizeof seen);
    seenGeneration = generation;
  }
  uint64_t h = hash(dbus_message_get_destination(message), dbus_message_get_path(message));
  for (uint64_t i = h % kSlots;; i = (i + 1) % kSlots) {
    if (seen[i] == h) return;
    if (seen[i] == 0) {
      seen[i] = h;
      __atomic_add_fetch(&counts[1], 1, __ATOMIC_RELAXED);
      return;
    }
  }
}

dbus_bool_t dbus_connection_send_with_reply(DBusConnection* connection, DBusMessage* message,
                                            DBusPendingCall** pending, int timeout) {
  static dbus_bool_t (*real)(DBusConnection*, DBusMessage*, DBusPendingCall**, int);
  if (!real) real = dlsym(RTLD_NEXT, "dbus_connection_send_with_reply");
  count(message);
  return real(connection, message, pending, timeout);
}

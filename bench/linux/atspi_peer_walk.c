/* The C peer of the observe benchmark: walks an application's whole tree with libatspi, reading
 * per element what an observation needs (role, name, description, states, screen extents and
 * children, the text of text roles, the value of value roles), after clearing libatspi's
 * cache of the application, so that each read is asked of it once per walk. Usage: atspi-peer-walk
 * PID; each line "walk" on standard input walks once and answers "MILLISECONDS NODES". */
#include <atspi/atspi.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static int isTextRole(AtspiRole role) {
  return role == ATSPI_ROLE_TEXT || role == ATSPI_ROLE_ENTRY || role == ATSPI_ROLE_SPIN_BUTTON ||
         role == ATSPI_ROLE_TERMINAL || role == ATSPI_ROLE_DOCUMENT_TEXT ||
         role == ATSPI_ROLE_EDITBAR;
}

static int isValueRole(AtspiRole role) {
  return role == ATSPI_ROLE_SCROLL_BAR || role == ATSPI_ROLE_SLIDER ||
         role == ATSPI_ROLE_PROGRESS_BAR || role == ATSPI_ROLE_LEVEL_BAR || role == ATSPI_ROLE_DIAL;
}

static long walk(AtspiAccessible* element, int depth) {
  long count = 1;
  AtspiRole role = atspi_accessible_get_role(element, NULL);
  g_free(atspi_accessible_get_name(element, NULL));
  g_free(atspi_accessible_get_description(element, NULL));
  AtspiStateSet* states = atspi_accessible_get_state_set(element);
  if (states) g_object_unref(states);
  AtspiComponent* component = atspi_accessible_get_component_iface(element);
  if (component) {
    g_free(atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, NULL));
    g_object_unref(component);
  }
  if (isTextRole(role)) {
    AtspiText* text = atspi_accessible_get_text_iface(element);
    if (text) {
      g_free(atspi_text_get_text(text, 0, -1, NULL));
      g_object_unref(text);
    }
  }
  if (isValueRole(role)) {
    AtspiValue* value = atspi_accessible_get_value_iface(element);
    if (value) {
      atspi_value_get_current_value(value, NULL);
      g_object_unref(value);
    }
  }
  if (depth > 64) return count;
  gint children = atspi_accessible_get_child_count(element, NULL);
  for (gint i = 0; i < children; ++i) {
    AtspiAccessible* child = atspi_accessible_get_child_at_index(element, i, NULL);
    if (!child) continue;
    count += walk(child, depth + 1);
    g_object_unref(child);
  }
  return count;
}

static AtspiAccessible* applicationOf(int pid) {
  AtspiAccessible* desktop = atspi_get_desktop(0);
  AtspiAccessible* found = NULL;
  gint count = atspi_accessible_get_child_count(desktop, NULL);
  for (gint i = 0; i < count && !found; ++i) {
    AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, NULL);
    if (!app) continue;
    if ((int)atspi_accessible_get_process_id(app, NULL) == pid)
      found = app;
    else
      g_object_unref(app);
  }
  g_object_unref(desktop);
  return found;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: atspi-peer-walk PID\n");
    return 2;
  }
  if (atspi_init() < 0) return 1;
  AtspiAccessible* app = applicationOf(atoi(argv[1]));
  if (!app) {
    fprintf(stderr, "atspi-peer-walk: no application of process %s\n", argv[1]);
    return 1;
  }
  char line[64];
  while (fgets(line, sizeof line, stdin)) {
    /* Read again from the application, each attribute once per element and walk. (With the
     * cache off, libatspi's own event handling reads states inside a blocking call and
     * deadlocks.) */
    atspi_accessible_clear_cache(app);
    struct timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    long nodes = walk(app, 0);
    clock_gettime(CLOCK_MONOTONIC, &end);
    double ms = (end.tv_sec - start.tv_sec) * 1e3 + (end.tv_nsec - start.tv_nsec) / 1e6;
    printf("%.3f %ld\n", ms, nodes);
    fflush(stdout);
  }
  g_object_unref(app);
  return 0;
}

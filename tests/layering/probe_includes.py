#!/usr/bin/env python3
"""The build refuses an include against the direction of the layers.

Each case compiles a one-line probe, '#include "HEADER"', with the C++ compiler and exactly the
include directories the library LIBRARY compiles with (library-views.txt, written by the
build: the library's own view and those of the libraries it depends on). A header of a folder
the library may use must compile; one of a folder above it, or beside it, must be refused for
want of the file, and for no other reason.

Usage: probe_includes.py CXX LIBRARY_VIEWS_FILE
"""
import os
import subprocess
import sys
import tempfile

# (library, header, compiles): the allowed includes show the probe itself compiles, so that a
# refusal below says something about the include and not about the probe.
CASES = [
    ("quelt_observation", "protocol/helper_error.h", True),
    ("quelt_observation", "environment/frontmost_application.h", True),
    ("quelt_actions", "targeting/act_context.h", True),
    ("quelt_sim", "platform/values.h", True),
    # A subsystem reaching up to the one that calls it.
    ("quelt_observation", "actions/act.h", False),
    ("quelt_targeting", "input/pointer_gestures.h", False),
    ("quelt_environment", "observation/attribute_readers.h", False),
    # Past a layer it does not name: input learns of the foreground through targeting.
    ("quelt_input", "environment/frontmost_application.h", False),
    # Any subsystem reaching the facade, a front end or a backend.
    ("quelt_actions", "app/quelt_desktop_control_helper.h", False),
    ("quelt_observation", "mcp/outline.h", False),
    ("quelt_targeting", "platform/sim/sim_desktop.h", False),
    # The wire below the operations it carries.
    ("quelt_protocol", "observation/observation_record.h", False),
    ("quelt_protocol", "app/quelt_desktop_control_helper.h", False),
    # The platform interfaces include nothing of ours; backends no logic.
    ("quelt_platform", "protocol/json.h", False),
    ("quelt_posix", "protocol/response_writer.h", False),
    ("quelt_sim", "observation/attribute_readers.h", False),
    ("quelt_unavailable", "app/quelt_desktop_control_helper.h", False),
    ("quelt_macos_conversions", "platform/common/png_encoder.h", False),
]


def main():
    compiler, views_file = sys.argv[1], sys.argv[2]
    views = {}
    with open(views_file) as f:
        for line in f:
            name, *dirs = line.split()
            views[name] = dirs
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        for library, header, compiles in CASES:
            if library not in views:
                failures.append("%s is not a library of this build" % library)
                continue
            probe = os.path.join(tmp, "probe.cpp")
            with open(probe, "w") as f:
                f.write('#include "%s"\n' % header)
            command = [compiler, "-std=c++20", "-fsyntax-only", probe]
            command += ["-I" + d for d in views[library]]
            run = subprocess.run(command, capture_output=True, text=True)
            what = "%s including %s" % (library, header)
            if compiles:
                if run.returncode != 0:
                    failures.append("%s does not compile:\n%s" % (what, run.stderr))
                else:
                    print("ok   %s compiles" % what)
            elif run.returncode == 0:
                failures.append("%s compiles, against the direction of the layers" % what)
            elif header + ": No such file or directory" not in run.stderr:
                failures.append("%s is refused, but not for want of the file:\n%s"
                                % (what, run.stderr))
            else:
                print("ok   %s is refused" % what)
    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Compiles the two probes with the commands CMake wrote for them (syntax only): the public
header's must compile and the internal header's must fail for want of the header.

Usage: compile_probe.py COMPILE_COMMANDS PUBLIC_PROBE INTERNAL_PROBE
"""
import json
import shlex
import subprocess
import sys


def compiled(commands, source):
    entry = next(e for e in commands if e["file"] == source)
    words = shlex.split(entry["command"])
    # Syntax only, and nothing written: drop the output and dependency-file options.
    kept, skip = [], False
    for word in words:
        if skip:
            skip = False
        elif word in ("-o", "-MF", "-MT"):
            skip = True
        elif word not in ("-c", "-MD"):
            kept.append(word)
    return subprocess.run(kept + ["-fsyntax-only"], cwd=entry["directory"], capture_output=True,
                          text=True)


commands = json.load(open(sys.argv[1]))
public = compiled(commands, sys.argv[2])
if public.returncode != 0:
    print("the public header's probe does not compile:\n" + public.stderr)
    sys.exit(1)
internal = compiled(commands, sys.argv[3])
if internal.returncode == 0 or "cli/cli_run.h: No such file" not in internal.stderr:
    print("the internal header's probe did not fail for want of it:\n" + internal.stderr)
    sys.exit(1)
print("public header found, internal header not found")

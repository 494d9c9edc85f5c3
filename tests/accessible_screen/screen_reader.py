# Orca, started as a person starts it but for two things a test needs: its log
# is written a line at a time, so what it says can be read as it says it (its
# own file waits for 8 KB, which an idle reader may not write for minutes); and
# it starts beside any other Orca on the machine, where it would refuse to (or,
# told to replace them, kill them).
import builtins
import runpy
import sys

_open = builtins.open


def _line_at_a_time(file, mode="r", *args, **kwargs):
    if "w" in mode and "b" not in mode and not args and "buffering" not in kwargs:
        kwargs["buffering"] = 1
    return _open(file, mode, *args, **kwargs)


builtins.open = _line_at_a_time
sys.argv[0] = "/usr/bin/orca"
main = runpy.run_path("/usr/bin/orca", run_name="orca_started_by_a_test")["main"]
main.__globals__["otherOrcas"] = lambda: []
sys.exit(main())

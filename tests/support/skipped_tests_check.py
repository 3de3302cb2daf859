#!/usr/bin/env python3
"""Runs scripts/skipped-tests, given as the argument, over the reports in skipped_tests/ beside
this file: a permission skip beside a passed test, a parameterised suite whose two tests skipped
(one with no reason), a suite whose tests failed (one after it skipped too), a disabled test, a
report cut short and a file that is no report. It must name the three skips alone, with their
reasons and places, and fail naming the report it could not read; a folder without reports,
or with a report that is a folder, is an error too, as the skips of such a run cannot be named."""
import os
import shutil
import subprocess
import sys
import tempfile

FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "skipped_tests")

EXPECTED = """\
3 tests skipped:
  app_tests:Displays/KovoUiFocus.TheKeysFollowTheClick/UnderOpenbox
      openbox is not installed (scripts/install-deps test)
      and a second line
      (tests/app/application/kovo_interface_test.cpp:1364)
  app_tests:Displays/KovoUiFocus.TheKeysFollowTheClick/WithoutWindowManager
      (no reason given)
  vd_platform_tests:RegistryTest.AFailedWriteKeepsTheStore
      permissions do not bind root
      (tests/vd_platform/registry/vdp_registry_test.cpp:211)
"""


def run(script, folder):
    return subprocess.run([sys.executable, script, folder], capture_output=True, text=True,
                          check=False, timeout=60)


def main():
    script = sys.argv[1]
    failed = False
    listed = run(script, FIXTURE)
    cut_short = ("The report %s cannot be read (unclosed token: line 3, column 2): the tests "
                 "that skipped in it cannot be named.\n"
                 % os.path.join(FIXTURE, "lib_kovo_document_tests:CutShort.xml"))
    if listed.returncode != 1 or listed.stdout != EXPECTED or listed.stderr != cut_short:
        print("over the fixture: exit %d\n%s%s" % (listed.returncode, listed.stdout, listed.stderr))
        print("expected exit 1 and:\n" + EXPECTED + cut_short)
        failed = True
    with tempfile.TemporaryDirectory(prefix="kovo-skips-") as folder:
        shutil.copy(os.path.join(FIXTURE, "notes.txt"), folder)
        for place in (folder, os.path.join(folder, "missing")):
            empty = run(script, place)
            if empty.returncode != 1 or "cannot be named" not in empty.stdout:
                print("without reports in %s: exit %d\n%s%s"
                      % (place, empty.returncode, empty.stdout, empty.stderr))
                failed = True
        shutil.copy(os.path.join(FIXTURE, "lib_kovo_render_tests:RenderTest.xml"), folder)
        passed = run(script, folder)
        if passed.returncode != 0 or passed.stdout != "No test skipped.\n":
            print("with a passed report: exit %d\n%s%s"
                  % (passed.returncode, passed.stdout, passed.stderr))
            failed = True
        # A report that cannot be opened at all.
        report = os.path.join(folder, "vd_base_tests:PathTest.xml")
        os.mkdir(report)
        unopened = run(script, folder)
        if unopened.returncode != 1 or unopened.stdout != "No other test skipped.\n" \
                or not unopened.stderr.startswith("The report %s cannot be read (" % report):
            print("with a report that is a folder: exit %d\n%s%s"
                  % (unopened.returncode, unopened.stdout, unopened.stderr))
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

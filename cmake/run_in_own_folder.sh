#!/bin/sh
# Runs one test (the arguments) in a temporary folder of its own: TMPDIR, TEST_TMPDIR (the
# folder of GoogleTest's TempDir()) and a private XDG_RUNTIME_DIR inside it. The folder and
# everything the test left in it are removed afterwards, so that two runs of the tests on
# one machine never meet, and nothing stays behind. No test talks to the user's own session
# bus (a show under test would take the running show's remote-control name over); those
# that need a bus start one of their own.
dir=$(mktemp -d "${TMPDIR:-/tmp}/brisu-test.XXXXXXXX") || exit 1
trap 'rm -rf "$dir"' EXIT
trap 'exit 143' HUP INT TERM
mkdir -m 700 "$dir/runtime" || exit 1
unset DBUS_SESSION_BUS_ADDRESS
TMPDIR=$dir TEST_TMPDIR=$dir XDG_RUNTIME_DIR=$dir/runtime "$@"

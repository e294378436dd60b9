#!/usr/bin/env bash
# Builds the library, the example and the tests for 64-bit Windows with MinGW-w64 under
# build/windows (installing what is missing first), runs the example under Wine (its
# default run and a JSON-RPC call piped through it), then the whole suite through ctest
# with Wine as the cross-compiling emulator, and lists the reason of each test skipped.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-windows-dependencies.sh
VELORIN_WINDOWS_PREFIX="$(cat build/windows-dependencies-prefix)"
export VELORIN_WINDOWS_PREFIX
# A Wine prefix of the build's own; no debug channels, no Mono or Gecko installers.
export WINEPREFIX="$PWD/build/windows/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
# One Wine server for the whole run, started afresh: left to itself a server ends a
# moment after its last program, and a program that starts just then, or beside another
# one starting a server anew, loses its connection ("recvmsg: Connection reset by peer").
wineserver --kill 2> /dev/null || true
wineserver --wait 2> /dev/null || true
wineserver --persistent
trap 'wineserver --kill 2> /dev/null || true' EXIT
wineboot --init > /dev/null 2>&1 || true

# Wine as the tests run it: without address randomisation where the kernel allows it
# (cmake/MinGW-w64.cmake says why).
run_wine() {
  if setarch x86_64 -R true 2> /dev/null; then
    setarch x86_64 -R wine "$@"
  else
    wine "$@"
  fi
}

cmake --preset windows > /dev/null
cmake --build --preset windows

example=build/windows/examples/velorin_example.exe
run_wine "$example"
body='{"method":"greet","kwparams":{"name":"Ada"}}'
reply="$(printf 'POST /rpc HTTP/1.1\r\nContent-Length: %d\r\n\r\n%s' ${#body} "$body" | run_wine "$example" --jsonrpc | od -An -c | tr -s ' \n' ' ')"
echo "JSON-RPC reply:$reply"
case "$reply" in
  *"H T T P / 1 . 1 2 0 0 O K \r \n"*'H e l l o , A d a !'*) ;;
  *) echo "The example's JSON-RPC reply is not a 200 with CR LF and the greeting" >&2; exit 1 ;;
esac

# The run lists each skipped test with the reason it gave, for a skip is no pass.
status=0
ctest --preset windows || status=$?
echo "Skipped, with their reasons:"
awk '/^[0-9]+\/[0-9]+ Testing: /{name=$3} /: Skipped$/{getline reason; print "  " name ": " reason}' \
  build/windows/Testing/Temporary/LastTest.log | sort -u
exit "$status"

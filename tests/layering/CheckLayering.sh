#!/usr/bin/env bash
# The layering check fails on each kind of wrong include, naming the file, the line and
# the rule, and passes the tree as it stands. Each case plants its includes in a fresh
# copy of the tree's sources, checked against the layers file of the build.
# Usage: tests/layering/CheckLayering.sh <the layering script> <source root> <layers file>
set -euo pipefail
check="$1"
source_root="$2"
layers="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

copy_tree() {
  local tree="$1" folder
  mkdir -p "$tree"
  for folder in src/cpp tests/cpp bench examples fuzz; do
    mkdir -p "$tree/$(dirname "$folder")"
    cp -R "$source_root/$folder" "$tree/$folder"
  done
}

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

copy_tree "$work/clean"
if ! output="$(bash "$check" "$work/clean" "$layers" 2>&1)"; then
  fail "the tree as it stands was refused: $output"
fi

# name|file|the text added at its end (a printf format)|what the report must say, @LINE@
# standing for the added line's number[|a second file|the text added to it]
cases=(
  "subsystem 3 over subsystem 4|src/cpp/core/system/LogSetup.cpp|#include <core/http/Response.hpp>\n|src/cpp/core/system/LogSetup.cpp:@LINE@: includes <core/http/Response.hpp>, a file of subsystem 4 (HTTP messages and JSON-RPC), but subsystem 3 (System services and configuration) stands only on the platform layer and subsystems 1 and 2, and calls no layer built after it (velorin_system does not link velorin_http)"
  "subsystem 1 over subsystem 2|src/cpp/shared_core/Error.cpp|#include <shared_core/json/Json.hpp>\n|src/cpp/shared_core/Error.cpp:@LINE@: includes <shared_core/json/Json.hpp>, a file of subsystem 2 (Text and data formats), but subsystem 1 (Foundation: errors, file paths and logging) stands only on the platform layer, and calls no layer built after it"
  "subsystem 2 over subsystem 3|src/cpp/core/StringUtilsHelpers.cpp|#include <core/Settings.hpp>\n|src/cpp/core/StringUtilsHelpers.cpp:@LINE@: includes <core/Settings.hpp>, a file of subsystem 3 (System services and configuration), but subsystem 2 (Text and data formats) stands only on the platform layer and subsystem 1, and calls no layer built after it"
  "subsystem 4 over subsystem 3|src/cpp/core/http/Cookie.cpp|#include <core/system/System.hpp>\n|src/cpp/core/http/Cookie.cpp:@LINE@: includes <core/system/System.hpp>, a file of subsystem 3 (System services and configuration), but subsystem 4 (HTTP messages and JSON-RPC) stands only on the platform layer and subsystems 1 and 2 (velorin_http does not link velorin_system)"
  "the platform layer over the foundation|src/cpp/platform/WinFile.cpp|#include <shared_core/Error.hpp>\n|src/cpp/platform/WinFile.cpp:@LINE@: includes <shared_core/Error.hpp>, a file of subsystem 1 (Foundation: errors, file paths and logging), but the platform layer stands on no other layer"
  "the platform layer over a private file by path|src/cpp/platform/WinText.cpp|#include \"../core/LogText.hpp\"\n|src/cpp/platform/WinText.cpp:@LINE@: includes \"../core/LogText.hpp\", a file of subsystem 4"
  "a public header over a private file|src/cpp/core/include/core/http/Request.hpp|#include \"../../../http/DecimalText.hpp\"\n|src/cpp/core/include/core/http/Request.hpp:@LINE@: includes \"../../../http/DecimalText.hpp\", a private file, from a public header"
  "two files in a loop|src/cpp/core/system/StagedFile.hpp|#include \"Cleansed.hpp\"\n|src/cpp/core/system/Cleansed.hpp:@LINE@ includes src/cpp/core/system/StagedFile.hpp|src/cpp/core/system/Cleansed.hpp|#include \"StagedFile.hpp\"\n"
  "a file of no layer|src/cpp/core/Stray.cpp|#include <core/StringUtils.hpp>\n|src/cpp/core/Stray.cpp: belongs to no layer of the build"
)
index=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name file text expected second_file second_text <<< "$entry"
  index=$((index + 1))
  tree="$work/case$index"
  copy_tree "$tree"
  line=1
  if [ -f "$tree/${second_file:-$file}" ]; then
    line=$(($(wc -l < "$tree/${second_file:-$file}") + 1))
  fi
  expected="${expected//@LINE@/$line}"
  # shellcheck disable=SC2059 # the texts are printf formats on purpose
  printf "$text" >> "$tree/$file"
  if [ -n "$second_file" ]; then
    # shellcheck disable=SC2059
    printf "$second_text" >> "$tree/$second_file"
  fi
  if output="$(bash "$check" "$tree" "$layers" 2>&1)"; then
    fail "$name: passed"
  elif [[ "$output" != *"$expected"* ]]; then
    fail "$name: the report lacks '$expected':"$'\n'"$output"
  fi
  rm -rf "$tree"
done

echo "Layering check cases: $((index + 1)) run, $failures failed"
[ "$failures" -eq 0 ]

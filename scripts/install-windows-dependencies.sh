#!/usr/bin/env bash
# Installs what building for 64-bit Windows needs: the missing Debian packages (MinGW-w64,
# Wine, the tools that fetch and build source packages), then OpenSSL 3, Boost 1.74 and
# GoogleTest built static for x86_64-w64-mingw32 from Debian's own sources, with
# RapidJSON's headers, into a prefix under ~/.cache/velorin named after the versions and
# the toolchain, reused when it is there. Only installing packages needs root. The
# screen gets a few lines per step, the package manager's and the builds' output go to
# build/install-windows-dependencies.log. The builds run CMAKE_BUILD_PARALLEL_LEVEL jobs
# (4 when unset). The prefix's path is written to build/windows-dependencies-prefix.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/install-steps.sh
source_dir="$PWD"

# g++ builds Boost's build tool, which runs here.
packages=(
  cmake ninja-build make perl dpkg-dev bison g++
  g++-mingw-w64-x86-64-posix wine wine64
  googletest rapidjson-dev
)
# Raised when the way the prefix is built changes, so that an older prefix is not reused.
recipe=1
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-4}"

mkdir -p build
log="$PWD/build/install-windows-dependencies.log"
: > "$log"

install_missing_packages "${packages[@]}"

cache="${XDG_CACHE_HOME:-$HOME/.cache}/velorin"

# apt-get source reads lists of source packages. They are kept in an apt tree of the
# cache's own, made from the machine's Debian archives, so that fetching sources needs
# no root and leaves the machine's own lists as they are.
apt_dir="$cache/apt"
source_apt=(
  -o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts="$apt_dir/sources.list.d"
  -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache"
  -o APT::Sandbox::User="$(id -un)"
)

# write_source_lists <folder>: the machine's Debian archives, from one-line lists
# (sources.list, sources.list.d/*.list) and deb822 files (sources.list.d/*.sources),
# either or both, written as archives of source packages into the folder.
write_source_lists() {
  local folder="$1" file
  shopt -s nullglob
  local one_line_lists=(/etc/apt/sources.list /etc/apt/sources.list.d/*.list)
  local deb822_lists=(/etc/apt/sources.list.d/*.sources)
  shopt -u nullglob
  for file in "${one_line_lists[@]}"; do
    if [ -f "$file" ]; then cat "$file"; fi
  done |
    sed -n -E '/cdrom:/d; /debian/s/^[[:space:]]*deb(-src)?[[:space:]]+/deb-src /p' |
    sort -u > "$folder/debian.list"
  for file in "${deb822_lists[@]}"; do
    cat "$file"
    echo
  done |
    awk '
      BEGIN { RS = ""; FS = "\n" }
      {
        types = ""; uris = ""; enabled = ""; stanza = ""
        for (i = 1; i <= NF; ++i) {
          line = $i
          if (line ~ /^[^ \t#][^:]*:/) {
            name = tolower(line); sub(/:.*/, "", name)
            value = line; sub(/^[^:]*:[ \t]*/, "", value)
            if (name == "types") { types = value; line = "Types: deb-src" }
            else if (name == "uris") uris = value
            else if (name == "enabled") enabled = tolower(value)
          }
          stanza = stanza line "\n"
        }
        if (types ~ /(^|[ \t])deb(-src)?([ \t]|$)/ && uris ~ /debian/ && enabled != "no" && !seen[stanza]++)
          print stanza
      }' > "$folder/debian.sources"
}

mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
touch "$apt_dir/sources.list"
source_lists="$(mktemp -d)"
write_source_lists "$source_lists"
find "$source_lists" -type f -empty -delete
if [ -z "$(ls -A "$source_lists")" ]; then
  rm -rf "$source_lists"
  echo "No Debian archive to fetch sources from: neither /etc/apt/sources.list nor" \
    "/etc/apt/sources.list.d/*.list or *.sources name one (an entry whose address holds" \
    "\"debian\")." >&2
  exit 1
fi
# The lists are fetched again when the machine's archives change, and when the machine's
# own lists were fetched after them, so that the versions follow the machine's.
if ! diff -r -q "$source_lists" "$apt_dir/sources.list.d" > /dev/null 2>&1; then
  rm -f "$apt_dir/updated" "$apt_dir"/sources.list.d/*
  cp "$source_lists"/* "$apt_dir/sources.list.d/"
fi
rm -rf "$source_lists"
if [ ! -f "$apt_dir/updated" ] ||
   [ -n "$(find /var/lib/apt/lists -maxdepth 1 -type f -newer "$apt_dir/updated" -print -quit 2> /dev/null)" ]; then
  step "Updating the lists of Debian's source packages" apt-get "${source_apt[@]}" update
  touch "$apt_dir/updated"
fi

# The versions of a source package that the lists name, newest first. A mirror may
# list a version whose files it cannot serve, so each is tried in turn when fetching.
source_versions() {
  apt-cache "${source_apt[@]}" showsrc --only-source "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -rVu
}
mapfile -t openssl_versions < <(source_versions openssl)
mapfile -t boost_versions < <(source_versions boost1.74)
if [ ${#openssl_versions[@]} -eq 0 ] || [ ${#boost_versions[@]} -eq 0 ]; then
  echo "The lists of Debian's source packages in $apt_dir/lists, made from the archives in" \
    "$apt_dir/sources.list.d, name no openssl or boost1.74 source package" >&2
  exit 1
fi
package_version() { dpkg-query -W -f='${Version}' "$1"; }
# versions_of <openssl version> <boost version>: what the prefix is built from.
versions_of() {
  printf '%s\n' "recipe $recipe" "openssl $1" "boost1.74 $2" \
    "googletest $(package_version googletest)" \
    "rapidjson-dev $(package_version rapidjson-dev)" \
    "g++-mingw-w64-x86-64-posix $(package_version g++-mingw-w64-x86-64-posix)" \
    "mingw-w64-x86-64-dev $(package_version mingw-w64-x86-64-dev)"
}
prefix_of() { echo "$cache/windows-x86_64-$(versions_of "$1" "$2" | sha256sum | cut -c1-16)"; }

for openssl_version in "${openssl_versions[@]}"; do
  for boost_version in "${boost_versions[@]}"; do
    prefix="$(prefix_of "$openssl_version" "$boost_version")"
    if [ -f "$prefix/versions.txt" ]; then
      echo "Reusing the Windows dependencies in $prefix"
      echo "$prefix" > build/windows-dependencies-prefix
      exit 0
    fi
  done
done

work="$cache/windows-x86_64.work"
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

# fetch <package> <versions...>: the sources of the newest version that can be had.
fetch() {
  local package="$1"
  shift
  local version
  for version in "$@"; do
    rm -rf "${work:?}/$package"
    mkdir "$work/$package"
    if (cd "$work/$package" && apt-get "${source_apt[@]}" source "$package=$version"); then
      echo "$version" > "$work/$package.version"
      return 0
    fi
  done
  return 1
}
step "Fetching Debian's sources of OpenSSL" fetch openssl "${openssl_versions[@]}"
openssl_version="$(cat "$work/openssl.version")"
step "Fetching Debian's sources of Boost 1.74" fetch boost1.74 "${boost_versions[@]}"
boost_version="$(cat "$work/boost1.74.version")"
prefix="$(prefix_of "$openssl_version" "$boost_version")"
versions="$(versions_of "$openssl_version" "$boost_version")"

partial="$prefix.partial"
rm -rf "$cache"/windows-x86_64-*.partial
toolchain="$source_dir/cmake/MinGW-w64.cmake"

openssl_source="$(find "$work/openssl" -maxdepth 1 -type d -name 'openssl-*' | head -n 1)"
boost_source="$(find "$work/boost1.74" -maxdepth 1 -type d -name 'boost1.74-*' | head -n 1)"

# Each build runs in a shell of its own that stops at the first failing command.
build_openssl() {
  bash -ec '
    cd "$1"
    ./Configure mingw64 no-shared no-tests --cross-compile-prefix=x86_64-w64-mingw32- \
      --prefix="$2" --libdir=lib
    make -j"$3" build_libs
    make install_dev' build-openssl "$openssl_source" "$partial" "$jobs"
}
# Only the libraries the project links; Boost.Iostreams without compression filters.
# Debian's repacked sources leave the build tool's grammar to bison. The libraries and
# their CMake package files are staged into the prefix and the headers copied whole:
# b2's install copies them one process per file, which takes minutes.
build_boost() {
  bash -ec '
    cd "$1"
    (cd tools/build && bison -y -d -o src/engine/jamgram.cpp src/engine/jamgram.y)
    ./bootstrap.sh || { cat bootstrap.log; exit 1; }
    echo "using gcc : mingw : x86_64-w64-mingw32-g++-posix ;" > user-config.jam
    ./b2 --user-config=user-config.jam -j"$3" -d1 \
      toolset=gcc-mingw target-os=windows address-model=64 architecture=x86 \
      variant=release link=static runtime-link=shared threading=multi \
      -sNO_BZIP2=1 -sNO_ZLIB=1 -sNO_LZMA=1 -sNO_ZSTD=1 \
      --with-system --with-filesystem --with-iostreams --with-program_options \
      --with-regex --with-thread --with-date_time \
      --layout=system --stagedir="$2" stage
    mkdir -p "$2/include"
    cp -rL boost "$2/include/"
    sed -i "s|^get_filename_component(_BOOST_INCLUDEDIR .*|get_filename_component(_BOOST_INCLUDEDIR \"\${_BOOST_CMAKEDIR}/../../include/\" ABSOLUTE)|" \
      "$2"/lib/cmake/*/*-config.cmake
    ! grep -l "$1" -r "$2/lib/cmake"' build-boost "$boost_source" "$partial" "$jobs"
}
build_googletest() {
  bash -ec '
    cmake -S /usr/src/googletest -B "$1/googletest" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$2" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$3"
    cmake --build "$1/googletest" -j"$4"
    cmake --install "$1/googletest"' build-googletest "$work" "$toolchain" "$partial" "$jobs"
}
# RapidJSON is header-only; its package file points at the prefix's copy.
copy_rapidjson() {
  mkdir -p "$partial/include" "$partial/lib/cmake/RapidJSON" &&
  cp -r /usr/include/rapidjson "$partial/include/" &&
  cp /usr/share/cmake/RapidJSON/RapidJSONConfigVersion.cmake "$partial/lib/cmake/RapidJSON/" &&
  cat > "$partial/lib/cmake/RapidJSON/RapidJSONConfig.cmake" <<'CONFIG'
get_filename_component(RAPIDJSON_INCLUDE_DIRS "${CMAKE_CURRENT_LIST_DIR}/../../../include" ABSOLUTE)
CONFIG
}

step "Building OpenSSL for Windows" build_openssl
step "Building Boost for Windows" build_boost
step "Building GoogleTest for Windows" build_googletest
step "Copying RapidJSON's headers" copy_rapidjson
printf '%s\n' "$versions" > "$partial/versions.txt"
rm -rf "$prefix"
mv "$partial" "$prefix"
echo "The Windows dependencies are in $prefix"
echo "$prefix" > build/windows-dependencies-prefix

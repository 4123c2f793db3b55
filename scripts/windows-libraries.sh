#!/usr/bin/env bash
# Builds the libraries of the Windows x64 build with MinGW-w64 from Debian's own source
# packages, at the versions the Linux build uses: SDL2, libzip, curl (Schannel, no OpenSSL)
# and Dear ImGui with the two stb parts it needs. zlib comes ready-made from
# libz-mingw-w64-dev. Everything is built as static libraries.
#
# Each library lands in its own prefix in a cache folder outside the work tree, named after
# its source version and a digest of its build recipe, so a later run skips what is built and
# a changed recipe or version builds anew. Prints the prefixes, separated by ";", on standard
# output for CMAKE_PREFIX_PATH; everything else goes to standard error.
#
#   VELLOMAR_MINGW_CACHE  the cache folder (default /var/cache/vellomar-mingw)
#   VELLOMAR_LIBRARY_JOBS parallel compile jobs (default 4)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cache="${VELLOMAR_MINGW_CACHE:-/var/cache/vellomar-mingw}"
jobs="${VELLOMAR_LIBRARY_JOBS:-4}"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
triplet=x86_64-w64-mingw32

mkdir -p "$cache"
# Several work trees on one machine share the cache: one builder at a time.
exec 9>"$cache/.lock"
flock 9

# The source version of a package the Linux build is linked against.
source_version() {
  dpkg-query -W -f='${source:Version}' "$1"
}

# Fetches and unpacks a Debian source package (patches applied) into the current folder,
# through a private copy of the machine's package sources with deb-src entries: the
# machine's own apt set-up is left alone.
fetch_source() {
  local package="$1" version="$2"
  local apt="$cache/apt"
  if [ ! -d "$apt/lists" ]; then
    mkdir -p "$apt/parts" "$apt/lists/partial" "$apt/cache/archives/partial"
    local list
    for list in /etc/apt/sources.list.d/*.sources; do
      sed 's/^Types:.*/Types: deb-src/' "$list" >"$apt/parts/$(basename "$list")"
    done
  fi
  local options=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt/parts"
    -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o APT::Sandbox::User=root)
  if ! apt-get "${options[@]}" source "$package=$version" >&2; then
    apt-get "${options[@]}" update >&2
    apt-get "${options[@]}" source "$package=$version" >&2
  fi
}

cmake_build() {
  local source="$1" prefix="$2"
  shift 2
  cmake -S "$source" -B build -G "Unix Makefiles" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
    "$@" >&2
  cmake --build build -j"$jobs" >&2
  cmake --install build >&2
}

# Windows.Gaming.Input is left out by SDL itself: MinGW-w64 lacks the headers it needs, so the
# gamepads go through XInput, DirectInput and RawInput.
recipe_sdl2() {
  cmake_build libsdl2-*/ "$1" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
}

recipe_libzip() {
  cmake_build libzip-*/ "$1" -DZLIB_LIBRARY="/usr/$triplet/lib/libz.a" \
    -DZLIB_INCLUDE_DIR="/usr/$triplet/include" -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF \
    -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF -DENABLE_COMMONCRYPTO=OFF \
    -DENABLE_WINDOWS_CRYPTO=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF \
    -DBUILD_DOC=OFF
}

# HTTP and HTTPS only, TLS through Windows' own Schannel.
recipe_curl() {
  cmake_build curl-*/ "$1" -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DHTTP_ONLY=ON \
    -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF \
    -DCURL_ZSTD=OFF -DCURL_USE_LIBSSH2=OFF -DUSE_LIBIDN2=OFF -DUSE_NGHTTP2=OFF \
    -DCURL_DISABLE_LDAP=ON -DENABLE_MANUAL=OFF
}

# Laid out as Debian's libimgui-dev and libstb-dev are: the core in libimgui.a built against
# stb's rectangle packer and font rasteriser from libstb.a, headers under include/imgui and
# include/stb, the platform and renderer back ends as sources to compile into the program,
# and pkg-config files.
recipe_imgui() {
  local prefix="$1"
  local version
  version="$(source_version libstb-dev)"
  fetch_source libstb "$version"
  local cc="$triplet-gcc-posix" cxx="$triplet-g++-posix"
  mkdir -p "$prefix/include/stb" "$prefix/lib/pkgconfig" "$prefix/include/imgui/backends" \
    "$prefix/share/doc/libimgui-dev/examples/backends" objects
  (
    cd libstb-*/
    cp stb_rect_pack.h stb_truetype.h "$prefix/include/stb/"
    "$cc" -O2 -DSTB_DEFINE -DSTB_PERFECT_HASH -c stb_rect_pack_truetype.c -o ../objects/stb.o
    sed "s|@prefix@|$prefix|; s|@libdir@|lib|; s|@includedir@|include/stb|" stb.pc.in \
      >"$prefix/lib/pkgconfig/stb.pc"
  )
  "$triplet-ar" rcs "$prefix/lib/libstb.a" objects/stb.o
  (
    cd imgui-*/
    local sources=(imgui.cpp imgui_demo.cpp imgui_draw.cpp imgui_tables.cpp imgui_widgets.cpp
      misc/cpp/imgui_stdlib.cpp)
    local objects=()
    for source in "${sources[@]}"; do
      objects+=("../objects/$(basename "$source" .cpp).o")
      "$cxx" -O2 -I. -I"$prefix/include" -DIMGUI_DISABLE_STB_RECT_PACK_IMPLEMENTATION \
        -DIMGUI_STB_RECT_PACK_FILENAME="<stb/stb_rect_pack.h>" \
        -DIMGUI_DISABLE_STB_TRUETYPE_IMPLEMENTATION \
        -DIMGUI_STB_TRUETYPE_FILENAME="<stb/stb_truetype.h>" \
        -c "$source" -o "${objects[-1]}" &
    done
    wait
    "$triplet-ar" rcs "$prefix/lib/libimgui.a" "${objects[@]}"
    cp ./*.h misc/cpp/*.h "$prefix/include/imgui/"
    cp backends/*.h "$prefix/include/imgui/backends/"
    cp backends/*.cpp "$prefix/share/doc/libimgui-dev/examples/backends/"
    sed "s|@prefix@|$prefix|; s|@libdir@|lib|; s|@includedir@|include/imgui|; s|@version@|1.86|" \
      imgui.pc.in >"$prefix/lib/pkgconfig/imgui.pc"
  )
}

# Header-only: the Linux build's own headers and CMake package, in a prefix of their own so
# that the cross build never looks into the build machine's /usr/include.
recipe_json() {
  mkdir -p "$1/include" "$1/share/cmake"
  cp -r /usr/include/nlohmann "$1/include/"
  cp -r /usr/share/cmake/nlohmann_json "$1/share/cmake/"
}

# The test framework from the sources Debian ships with it.
recipe_gtest() {
  cmake_build /usr/src/googletest "$1" -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=OFF
}

# build NAME SOURCE-PACKAGE LINUX-PACKAGE: builds one library unless its prefix is done.
prefixes=()
build() {
  local name="$1" package="$2" linux_package="$3"
  local version recipe_digest prefix
  version="$(source_version "$linux_package")"
  [ -n "$version" ] || { echo "$linux_package is not installed" >&2; exit 1; }
  recipe_digest="$( (declare -f "recipe_$name" cmake_build; cat "$toolchain") |
    sha256sum | cut -c1-12)"
  prefix="$cache/$name-$version-$recipe_digest"
  prefixes+=("$prefix")
  [ -f "$prefix/.complete" ] && return 0

  echo "Building $name $version for Windows in $prefix" >&2
  local started=$SECONDS work
  work="$(mktemp -d "$cache/.work-$name-XXXXXX")"
  rm -rf "$prefix"
  (
    cd "$work"
    [ -z "$package" ] || fetch_source "$package" "$version"
    "recipe_$name" "$prefix"
  )
  rm -rf "$work"
  touch "$prefix/.complete"
  # Builds of other versions or recipes are not needed any more.
  local other
  for other in "$cache/$name"-*; do
    [ "$other" = "$prefix" ] || rm -rf "$other"
  done
  echo "Built $name in $((SECONDS - started)) s" >&2
}

build sdl2 libsdl2 libsdl2-dev
build libzip libzip libzip-dev
build curl curl libcurl4-openssl-dev
build imgui imgui libimgui-dev
build json "" nlohmann-json3-dev
build gtest "" googletest

(IFS=";" && echo "${prefixes[*]}")

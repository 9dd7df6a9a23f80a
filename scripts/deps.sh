#!/usr/bin/env bash
# Installs everything Corvane needs on Debian 12 (bookworm), and builds the
# libraries bookworm lacks from Debian's own source packages of later suites.
# Safe to run again: installed packages and cached builds are reused.
#
#   scripts/deps.sh [BUILD_DIR]
#
# Writes BUILD_DIR/deps.cmake (default: build/deps.cmake), a CMake initial
# cache that points the build at the built libraries.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-$here/build}
cache=${XDG_CACHE_HOME:-$HOME/.cache}/corvane
deps=$cache/deps
jobs=$(nproc 2>/dev/null || echo 2)

say() { printf '[deps] %s\n' "$*" >&2; }
die() { printf '[deps] ERROR: %s\n' "$*" >&2; exit 1; }

if [ "$(id -u)" = 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  die "installing packages needs root: run as root, or install sudo"
fi

# --- packages from bookworm -------------------------------------------------
apt_packages=(
  build-essential cmake ninja-build ccache pkg-config python3 xz-utils ca-certificates
  debian-archive-keyring
  googletest libgtest-dev
  libfreetype-dev libfontconfig-dev libstb-dev zlib1g-dev libzstd-dev liblzma-dev libflac-dev
  libcurl4-openssl-dev libssl-dev
  # the credential store (Secret Service); for the tests private session buses
  # (dbus-run-session, with the bus daemon) and a throwaway keyring
  libsecret-1-dev gnome-keyring dbus
  # what SDL3 builds against
  libx11-dev libxext-dev libxrandr-dev libxcursor-dev libxi-dev libxss-dev libxfixes-dev
  libxkbcommon-dev libxtst-dev libwayland-dev wayland-protocols libdecor-0-dev
  libegl-dev libgl-dev libgles-dev libdrm-dev libgbm-dev
  libasound2-dev libpulse-dev libudev-dev libdbus-1-dev
  # GTK's recent manager, loaded at run time for the recently-used list
  libgtk-3-0
  # the end-to-end input tests type through the X server
  xdotool
  # what the tray loads at run time, so the tests see the tray a desktop
  # user gets and not only "tray: not available"
  libayatana-appindicator3-1
  # the file and folder dialogs where the desktop has no portal
  zenity
  # drawing tests under a virtual display
  xvfb xauth libgl1-mesa-dri libegl-mesa0
  # the fonts the font tests read (and the system font found on a bare machine)
  fonts-dejavu-core
  # 68000 test programs and a real GDB client
  gcc-m68k-linux-gnu binutils-m68k-linux-gnu gdb-multiarch
  # fuzz targets (make fuzz): clang with libFuzzer and the sanitizer runtimes
  clang libclang-rt-14-dev
)

missing=()
for p in "${apt_packages[@]}"; do
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  say "installing ${#missing[@]} Debian packages: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq || die "apt-get update failed: is the Debian package archive reachable?"
  log=$(mktemp)
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" >"$log" 2>&1 \
    || { tail -20 "$log"; die "apt-get install failed for: ${missing[*]}"; }
  rm -f "$log"
else
  say "Debian packages: all present"
fi

# --- source packages from later suites ---------------------------------------
# name|source package|Debian version|suite|recipe revision (raise it when the
# way a library is built here changes, so cached builds are made again)
sources=(
  "sdl3|libsdl3|3.2.10+ds-1|trixie|2"
  "imgui|imgui|1.92.2b+ds-1|forky|1"
  "rcheevos|rcheevos|11.6.0-1|trixie|1"
  "libchdr|libchdr|0.3.0+dfsg-1|forky|2"
)

# The Debian archive the machine already uses: the first http(s) URI of its own
# apt sources (one-line .list files or deb822 .sources files). No address is
# built in: a machine that names none gets told what to add.
apt_source_files=()
[ -f /etc/apt/sources.list ] && apt_source_files+=(/etc/apt/sources.list)
for f in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] && apt_source_files+=("$f")
done
mirror=""
if [ ${#apt_source_files[@]} -gt 0 ]; then
  mirror=$(grep -hE '^[[:space:]]*(URIs:|deb(-src)?[[:space:]])' "${apt_source_files[@]}" 2>/dev/null \
    | grep -oE 'https?://[^[:space:]]+/debian/?([[:space:]]|$)' | grep -oE 'https?://[^[:space:]]+/debian' | head -n1 || true)
fi

aptdir=$cache/apt
apt_opts=(
  -o "Dir::Etc::SourceList=$aptdir/sources.list" -o "Dir::Etc::SourceParts=/dev/null"
  -o "Dir::State::Lists=$aptdir/lists" -o "Dir::Cache=$aptdir/cache"
  -o "APT::Sandbox::User=root"
)

apt_ready=0
private_apt() {
  [ $apt_ready = 1 ] && return 0
  [ -n "$mirror" ] || die "no Debian archive found in the machine's apt sources (/etc/apt/sources.list, /etc/apt/sources.list.d/). Add your Debian mirror's bookworm line to /etc/apt/sources.list, then run this again"
  mkdir -p "$aptdir/lists/partial" "$aptdir/cache/archives/partial"
  {
    for suite in trixie forky; do
      echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $suite main"
    done
  } >"$aptdir/sources.list"
  say "reading source indexes of trixie and forky from $mirror"
  apt-get "${apt_opts[@]}" update -qq || die "cannot read the Debian source indexes from $mirror"
  apt_ready=1
}

# Fetches the upstream tarball of source package $1 version $2 into $3, checked
# against the SHA-256 of the signed Sources index. The .dsc and Debian diff are
# not needed (and are sometimes missing from the mirror).
fetch_orig() {
  local pkg=$1 ver=$2 dest=$3 record dir line sum file
  private_apt
  record=$(apt-cache "${apt_opts[@]}" showsrc "$pkg" | awk -v v="$ver" '
    /^Package:/ {keep=0} /^Version:/ {keep=($2==v)} {if (keep || $0 ~ /^Package:/) print}
    /^$/ {if (keep) exit}')
  dir=$(printf '%s\n' "$record" | awk '/^Directory:/ {print $2; exit}')
  line=$(printf '%s\n' "$record" | awk '/^Checksums-Sha256:/ {f=1; next} /^[^ ]/ {f=0} f && $3 ~ /\.orig\.tar\./ {print $1, $3; exit}')
  [ -n "$dir" ] && [ -n "$line" ] || die "source package $pkg $ver is not in the trixie/forky indexes"
  sum=${line%% *}
  file=${line##* }
  mkdir -p "$dest"
  if [ -f "$dest/$file" ] && echo "$sum  $dest/$file" | sha256sum -c --quiet - 2>/dev/null; then
    echo "$dest/$file"
    return 0
  fi
  say "downloading $file"
  /usr/lib/apt/apt-helper -o APT::Sandbox::User=root download-file "$mirror/$dir/$file" "$dest/$file" "SHA256:$sum" >/dev/null \
    || die "download or checksum of $file failed"
  echo "$dest/$file"
}

# Unpacks tarball $1 into directory $2 (whose single top folder is stripped).
unpack() {
  rm -rf "$2"
  mkdir -p "$2"
  tar -xf "$1" -C "$2" --strip-components=1
}

declare -A prefix_of
for entry in "${sources[@]}"; do
  IFS='|' read -r name pkg ver suite rev <<<"$entry"
  [ -f "$deps/$name-$ver-r$rev/.done" ] || private_apt
done
for entry in "${sources[@]}"; do
  IFS='|' read -r name pkg ver suite rev <<<"$entry"
  prefix=$deps/$name-$ver-r$rev
  prefix_of[$name]=$prefix
  if [ -f "$prefix/.done" ]; then
    say "$name $ver: cached in $prefix"
    continue
  fi
  say "$name $ver: building into $prefix"
  rm -rf "$prefix"
  tarball=$(fetch_orig "$pkg" "$ver" "$cache/downloads")
  work=$cache/work/$name-$ver
  unpack "$tarball" "$work"
  case $name in
    sdl3)
      # -O2 as Debian builds it (CMake's Release would take -O3: a sixth more
      # compile for nothing the program notices).
      cmake -S "$work" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib \
        -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TESTS=OFF -DSDL_EXAMPLES=OFF -DSDL_INSTALL_TESTS=OFF \
        -DSDL_VULKAN=OFF -DSDL_GPU=OFF >"$work/configure.log" 2>&1 \
        || { tail -30 "$work/configure.log"; die "SDL3 configure failed"; }
      cmake --build "$work/build" -j "$jobs" >"$work/build.log" 2>&1 \
        || { tail -30 "$work/build.log"; die "SDL3 build failed"; }
      cmake --install "$work/build" >/dev/null
      ;;
    libchdr)
      cmake -S "$work" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
        -DBUILD_SHARED_LIBS=OFF -DINSTALL_STATIC_LIBS=ON -DWITH_SYSTEM_ZLIB=ON -DWITH_SYSTEM_ZSTD=ON \
        >"$work/configure.log" 2>&1 || { tail -30 "$work/configure.log"; die "libchdr configure failed"; }
      cmake --build "$work/build" -j "$jobs" >"$work/build.log" 2>&1 \
        || { tail -30 "$work/build.log"; die "libchdr build failed"; }
      cmake --install "$work/build" >/dev/null
      # The static build installs no headers.
      cp -a "$work/include" "$prefix/"
      # miniz is not packaged in bookworm; libchdr's source carries it.
      mkdir -p "$prefix/miniz"
      cp "$work"/deps/miniz-*/miniz.[ch] "$prefix/miniz/"
      ;;
    imgui | rcheevos)
      # Compiled into the program by its own build from these sources.
      mkdir -p "$prefix"
      cp -a "$work/." "$prefix/src"
      ;;
  esac
  rm -rf "$work"
  touch "$prefix/.done"
done

mkdir -p "$build_dir"
cat >"$build_dir/deps.cmake" <<EOF
# Written by scripts/deps.sh
set(CMAKE_PREFIX_PATH "${prefix_of[sdl3]};${prefix_of[libchdr]}" CACHE STRING "" FORCE)
# An existing build finds a rebuilt SDL3 (a new recipe revision) too.
set(SDL3_DIR "${prefix_of[sdl3]}/lib/cmake/SDL3" CACHE PATH "" FORCE)
set(CORVANE_IMGUI_DIR "${prefix_of[imgui]}/src" CACHE PATH "" FORCE)
set(CORVANE_RCHEEVOS_DIR "${prefix_of[rcheevos]}/src" CACHE PATH "" FORCE)
set(CORVANE_MINIZ_DIR "${prefix_of[libchdr]}/miniz" CACHE PATH "" FORCE)
EOF
say "dependencies ready"

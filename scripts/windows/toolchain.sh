#!/usr/bin/env bash
# Builds the toolchain for the Windows program: Qt 5.15.8 (qtbase and qtmultimedia) cross-built
# with MinGW-w64 from Debian's own source packages, plus giflib and LAME for the asset tools.
#
#   scripts/windows/toolchain.sh                 build (or reuse) the toolchain
#   scripts/windows/toolchain.sh --print-prefix  only print where it is (or will be)
#
# Everything goes into a cache folder outside the tree,
#   ${XDG_CACHE_HOME:-$HOME/.cache}/tavelin/qt-5.15.8-win64-<hash>
# where <hash> covers the Qt version, the configure options and this script's recipe, so a
# changed option builds into a new folder. A stamp written at the very end marks a finished
# prefix; with it in place the script only checks the packages and returns. The prefix is the
# last line of stdout; progress and stage times go to stderr.
#
# Environment:
#   TAVELIN_JOBS       parallel jobs for make (default: nproc)
#   TAVELIN_WIN_WORK   scratch folder for sources and build trees (default: beside the prefix)
#   TAVELIN_KEEP_WORK  1 keeps the scratch folder after a successful build
set -euo pipefail
# The whole script is one block, so bash reads all of it before running any: editing the file
# while a long build runs cannot change what that build does.
{

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
self="$here/$(basename "${BASH_SOURCE[0]}")"

qt_version=5.15.8
triplet=x86_64-w64-mingw32
jobs=${TAVELIN_JOBS:-$(nproc)}

print_prefix_only=0
case "${1:-}" in
    --print-prefix) print_prefix_only=1 ;;
    -h|--help) sed -n '2,/^set -euo/p' "$self" | sed -e '$d' -e 's/^# \{0,1\}//'; exit 0 ;;
    '') ;;
    *) echo "toolchain.sh: unknown argument '$1' (try --help)" >&2; exit 2 ;;
esac

# qtbase: only what the program, its tests and QtMultimedia need. Core, Gui, Widgets, Network,
# Test and Concurrent stay; Sql, Xml, PrintSupport and D-Bus go. The image codecs and text
# stack are Qt's bundled copies, so nothing from the build machine leaks into the DLLs.
# Debian's source drops the bundled Wintab headers, hence no tablet events. Direct2D is a second
# Windows platform plugin nobody here uses.
qtbase_options=(
    -xplatform win32-g++ -device-option "CROSS_COMPILE=$triplet-"
    -platform linux-g++
    -release -shared -opensource -confirm-license
    -nomake examples -nomake tests
    -qt-zlib -qt-libpng -qt-libjpeg -qt-pcre -qt-harfbuzz -qt-freetype
    -no-opengl -no-dbus -no-icu -no-vulkan -no-direct2d -no-openssl -no-pkg-config
    -no-feature-tabletevent
    -no-feature-sql -no-feature-xml -no-feature-printer
)
# qtmultimedia: DirectShow for playback and the WinMM audio backend; Media Foundation does not
# build with MinGW from this source and the Linux backends make no sense here.
qtmultimedia_options=(-no-wmf -no-gstreamer -no-pulseaudio -no-alsa)

# Our fixes to Debian's Qt sources, one patch file each (its opening text says why), applied with
# patch -p1 in the source tree they are named after: qtmultimedia-*.patch to qtmultimedia.
patch_dir="$here/patches"
qtmultimedia_patches=("$patch_dir"/qtmultimedia-*.patch)

# The recipe hash: Qt version, options, the patches, and this script without its comments and
# blank lines, so rewording a comment keeps the cache but any change to a command does not.
recipe_hash=$( {
    echo "$qt_version"
    printf '%s\n' "${qtbase_options[@]}" -- "${qtmultimedia_options[@]}"
    cat "${qtmultimedia_patches[@]}"
    sed -e 's/^[[:space:]]*#.*//' -e '/^[[:space:]]*$/d' "$self"
} | sha256sum | cut -c1-12)

cache_root="${XDG_CACHE_HOME:-$HOME/.cache}/tavelin"
prefix="$cache_root/qt-$qt_version-win64-$recipe_hash"
stamp="$prefix/.toolchain-complete"

if [ "$print_prefix_only" = 1 ]; then
    echo "$prefix"
    exit 0
fi

say() { echo "toolchain: $*" >&2; }
now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", b - a }'; }

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

# --- packages -------------------------------------------------------------------------------
# The shared installer only asks dpkg when everything is there, so this is quick on a second run.
"$repo/scripts/install-packages.sh" "$here/debian-packages.txt" >&2

# GCC 12's win32 thread model has no std::thread or std::mutex: the plain names of the cross
# compilers must point at the POSIX builds, which is what Qt's win32-g++ spec calls.
for tool in gcc g++; do
    want="/usr/bin/$triplet-$tool-posix"
    if [ "$(readlink -f "/usr/bin/$triplet-$tool")" != "$(readlink -f "$want")" ]; then
        "${sudo_cmd[@]}" update-alternatives --set "$triplet-$tool" "$want" >&2
    fi
done

if [ -f "$stamp" ]; then
    say "using the cached toolchain in $prefix"
    echo "$prefix"
    exit 0
fi

# --- a fresh build --------------------------------------------------------------------------
work="${TAVELIN_WIN_WORK:-$cache_root/work-$recipe_hash}"
# Everything is installed into a staging folder and moved into place at the end, so the final
# prefix is never half-built, and every build proves the install still works after a move.
stage_dir="$prefix.partial"
mkdir -p "$work/src" "$work/logs"
rm -rf "$stage_dir" "$prefix"
say "building into $prefix with $jobs jobs (scratch: $work)"

stage_names=()
stage_times=()
total_start=$(now)

# run_logged LOG CMD...: runs a command with its output in a log; on failure shows the log's end.
run_logged() {
    local log="$work/logs/$1"
    shift
    if ! "$@" >>"$log" 2>&1; then
        say "failed: $* (last lines of $log follow)"
        tail -n 40 "$log" >&2
        return 1
    fi
}

# stage NAME FUNCTION: runs one stage and records its wall time.
stage() {
    local name=$1 start
    start=$(now)
    say "[$name] started"
    "$2"
    stage_names+=("$name")
    stage_times+=("$(elapsed "$start" "$(now)")")
    say "[$name] done in ${stage_times[-1]} s"
}

# Debian's source packages need a deb-src entry. The machine may list its archive in the old
# one-line format or in deb822 .sources files; only when neither has deb-src does this add one,
# in a file of its own, pointing at the same archive as the machine's deb lines.
have_deb_src() {
    grep -qsE '^[[:space:]]*deb-src[[:space:]]' /etc/apt/sources.list /etc/apt/sources.list.d/*.list && return 0
    grep -qsiE '^[[:space:]]*Types:.*deb-src' /etc/apt/sources.list.d/*.sources && return 0
    return 1
}

add_deb_src() {
    local suite
    suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
    say "no deb-src entry found; adding /etc/apt/sources.list.d/tavelin-deb-src.sources"
    printf '%s\n' \
        "# Added by tavelin's scripts/windows/toolchain.sh to fetch Debian's sources of Qt." \
        "Types: deb-src" \
        "URIs: http://deb.debian.org/debian" \
        "Suites: $suite $suite-updates" \
        "Components: main" \
        "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" |
        "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/tavelin-deb-src.sources >/dev/null
}

source_packages=(qtbase-opensource-src qtmultimedia-opensource-src giflib lame)

fetch() {
    local need_update=0
    if ! have_deb_src; then
        add_deb_src
        need_update=1
    fi
    # A deb-src line without downloaded Sources indexes still finds nothing.
    apt-cache showsrc qtbase-opensource-src 2>/dev/null | grep -q '^Package:' || need_update=1
    if [ "$need_update" = 1 ]; then
        run_logged fetch.log "${sudo_cmd[@]}" apt-get update
    fi
    local package
    for package in "${source_packages[@]}"; do
        # A source tree unpacked by an earlier, interrupted run is reused.
        if ! compgen -G "$work/src/$package-[0-9]*/debian/changelog" >/dev/null; then
            (cd "$work/src" && run_logged fetch.log apt-get source -q "$package")
        fi
    done
    qtbase_src=$(echo "$work"/src/qtbase-opensource-src-"$qt_version"*/)
    qtmultimedia_src=$(echo "$work"/src/qtmultimedia-opensource-src-"$qt_version"*/)
    giflib_src=$(echo "$work"/src/giflib-[0-9]*/)
    lame_src=$(echo "$work"/src/lame-[0-9]*/)
    local dir
    for dir in "$qtbase_src" "$qtmultimedia_src" "$giflib_src" "$lame_src"; do
        [ -d "$dir" ] || { say "no source tree at $dir: Debian's archive may have moved past Qt $qt_version"; exit 1; }
    done
}

qtbase_configure() {
    rm -rf "$work/build-qtbase"
    mkdir -p "$work/build-qtbase"
    # -prefix is where the host tools and target files are installed. Qt 5.15 builds relocatable
    # by default: the DLLs find their plugins from their own location, and qmake and the CMake
    # config files work from wherever the prefix ends up (qmake through the qt.conf below).
    # configure builds qmake with plain make; MAKEFLAGS makes that parallel too.
    (cd "$work/build-qtbase" && export MAKEFLAGS="-j$jobs" &&
        run_logged qtbase-configure.log "$qtbase_src/configure" -prefix "$stage_dir" "${qtbase_options[@]}")
}

qtbase_build() {
    # The top level builds qmake and src only, as examples and tests are off.
    run_logged qtbase-build.log make -C "$work/build-qtbase" -j"$jobs"
    run_logged qtbase-build.log make -C "$work/build-qtbase" -j"$jobs" install
    # qmake looks for qt.conf beside itself; relative paths there are taken from its folder.
    printf '[Paths]\nPrefix=..\nHostPrefix=..\n' >"$stage_dir/bin/qt.conf"
}

# apply_patches SOURCE_DIR PATCH...: applies each patch once; a source tree reused from an
# interrupted run may already carry some.
apply_patches() {
    local src=$1 patch_file
    shift
    for patch_file in "$@"; do
        if patch -d "$src" -p1 -R -s -f --dry-run <"$patch_file" >/dev/null 2>&1; then
            continue
        fi
        say "applying $(basename "$patch_file")"
        run_logged patches.log patch -d "$src" -p1 -N -f <"$patch_file"
    done
}

qtmultimedia() {
    apply_patches "$qtmultimedia_src" "${qtmultimedia_patches[@]}"
    rm -rf "$work/build-qtmultimedia"
    mkdir -p "$work/build-qtmultimedia"
    (cd "$work/build-qtmultimedia" &&
        run_logged qtmultimedia.log "$stage_dir/bin/qmake" "$qtmultimedia_src" -- "${qtmultimedia_options[@]}" &&
        run_logged qtmultimedia.log make -j"$jobs" &&
        run_logged qtmultimedia.log make -j"$jobs" install)
    if [ -e "$stage_dir/plugins/mediaservice/wmfengine.dll" ] ||
        [ ! -e "$stage_dir/plugins/mediaservice/dsengine.dll" ]; then
        say "qtmultimedia built the wrong media services:"
        ls "$stage_dir/plugins/mediaservice" >&2 || true
        exit 1
    fi
}

# giflib: just the static library, from its own Makefile's libgif.a rule.
giflib() {
    local build="$work/build-giflib"
    rm -rf "$build"
    cp -a "$giflib_src" "$build"
    run_logged giflib.log make -C "$build" -j"$jobs" libgif.a \
        CC="$triplet-gcc" AR="$triplet-ar" OFLAGS=-O2
    install -Dm644 "$build/libgif.a" "$stage_dir/lib/libgif.a"
    install -Dm644 "$build/gif_lib.h" "$stage_dir/include/gif_lib.h"
}

# LAME: the static library and lame/lame.h, without the command-line frontend. The library takes
# in the decoder from mpglib/, which has to be built first. Debian's patch
# adds lame.pc.in but changes only configure.in, so the .pc file is written here from it, with
# a prefix relative to the file so it survives a move.
lame() {
    local build="$work/build-lame"
    rm -rf "$build"
    cp -a "$lame_src" "$build"
    (cd "$build" &&
        run_logged lame.log ./configure --host="$triplet" --prefix="$stage_dir" \
            --enable-static --disable-shared --disable-frontend --disable-gtktest --disable-dependency-tracking &&
        run_logged lame.log make -j"$jobs" -C mpglib &&
        run_logged lame.log make -j"$jobs" -C libmp3lame &&
        run_logged lame.log make -C libmp3lame install &&
        run_logged lame.log make -C include install)
    local version
    version=$(sed -n 's/^PACKAGE_VERSION=.\([^'"'"'"]*\).*/\1/p' "$build/configure" | head -n1)
    mkdir -p "$stage_dir/lib/pkgconfig"
    sed -e 's|@prefix@|${pcfiledir}/../..|' -e 's|@exec_prefix@|${prefix}|' \
        -e 's|@libdir@|${exec_prefix}/lib|' -e 's|@includedir@|${prefix}/include|' \
        -e 's|@PACKAGE_NAME@|lame|' -e "s|@PACKAGE_VERSION@|$version|" \
        "$build/libmp3lame/lame.pc.in" >"$stage_dir/lib/pkgconfig/lame.pc"
    # Libtool archives carry absolute paths and nothing here needs them.
    rm -f "$stage_dir"/lib/*.la
}

# Qt's .pc files name the staging folder; like lame.pc they are made relative to themselves.
# (The CMake config files already are, qmake has its qt.conf, and the DLLs look for their
# plugins from where they are.)
relative_pkgconfig() {
    sed -i -e 's|^prefix=.*|prefix=${pcfiledir}/../..|' "$stage_dir"/lib/pkgconfig/*.pc
    if grep -rIl --exclude='*.la' "$stage_dir" "$stage_dir" >&2; then
        say "the files above still name the staging folder $stage_dir"
        exit 1
    fi
}

stage fetch fetch
stage "qtbase configure" qtbase_configure
stage "qtbase build" qtbase_build
stage qtmultimedia qtmultimedia
stage giflib giflib
stage lame lame
relative_pkgconfig

mv "$stage_dir" "$prefix"
{
    echo "qt $qt_version, recipe $recipe_hash, built $(date -u +%FT%TZ) with $jobs jobs"
    for i in "${!stage_names[@]}"; do echo "${stage_names[$i]}: ${stage_times[$i]} s"; done
} >"$prefix/.build-times"
[ "${TAVELIN_KEEP_WORK:-0}" = 1 ] || rm -rf "$work"
total=$(elapsed "$total_start" "$(now)")
echo "total: $total s" >>"$prefix/.build-times"
# The stamp comes last: only a prefix that got this far is reused.
touch "$stamp"

say "stage times (wall clock):"
for i in "${!stage_names[@]}"; do
    printf 'toolchain:   %-18s %8s s\n' "${stage_names[$i]}" "${stage_times[$i]}" >&2
done
printf 'toolchain:   %-18s %8s s\n' total "$total" >&2
echo "$prefix"
exit 0
}

#!/usr/bin/env bash
# Runs a Windows program built with the cross toolchain under Wine, as a test runner needs it:
# the program's exit status is this script's, and its output comes back on stdout and stderr.
#
#   wine-run.sh [--qt-prefix=DIR] PROGRAM.exe [ARGS...]
#
# cmake/mingw-w64.cmake makes this CTest's emulator, so the .exe suites run under ctest as they
# are. What it arranges:
#   - the Qt DLLs (DIR/bin, DIR from --qt-prefix, TAVELIN_WIN_QT_PREFIX or toolchain.sh) and the
#     MinGW runtime DLLs (libwinpthread-1, libgcc_s_seh-1, libstdc++-6) are found through WINEPATH;
#   - Wine drops the Unix environment's QT_* variables before a Windows program sees them, but
#     passes WINEQT_X=v on as QT_X=v. Every QT_* variable set here is handed on that way, so
#     QT_QPA_PLATFORM=offscreen works as it does on Linux;
#   - QtTest and qDebug write to the debugger output on Windows: QT_FORCE_STDERR_LOGGING=1 sends
#     them to stderr instead;
#   - Qt's offscreen platform on Windows reads fonts from QT_QPA_FONTDIR only (no fallback to
#     Windows' fonts): it points at WenQuanYi, else DejaVu, unless the caller set it. Without a DISPLAY the platform defaults to offscreen;
#   - WINEPREFIX, when unset, is a prefix of our own in the temp folder, made once with wineboot
#     with its output to /dev/null. Wine's helper processes (wineserver, services, explorer)
#     keep the output pipes of the process that started them open, so a run under a pipe can
#     hang on them: a quiet wineboot before each run starts them away from our pipes.
#   - TAVELIN_WINE_PRIVATE_PREFIX=1 runs the program in a copy of that prefix of its own (its
#     system folder hard-linked), removed afterwards (scripts/windows/test.sh sets it for the
#     suites; see below why);
#   - WINEDEBUG=-all keeps Wine's own chatter out of the output, and WINEDLLOVERRIDES keeps it
#     from offering to install Mono and Gecko.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

qt_prefix=${TAVELIN_WIN_QT_PREFIX:-}
if [ "${1:-}" != "${1#--qt-prefix=}" ]; then
    qt_prefix=${1#--qt-prefix=}
    shift
fi
if [ $# -eq 0 ]; then
    echo "usage: wine-run.sh [--qt-prefix=DIR] PROGRAM.exe [ARGS...]" >&2
    exit 2
fi
[ -n "$qt_prefix" ] || qt_prefix=$("$here/toolchain.sh" --print-prefix)
if [ ! -d "$qt_prefix/bin" ]; then
    echo "wine-run.sh: no Qt for Windows in $qt_prefix (run scripts/windows/toolchain.sh)" >&2
    exit 2
fi

# A Unix path as Windows sees it: Wine maps the root of the file system to drive Z:.
winpath() { local p; p=$(readlink -f "$1"); printf 'Z:%s' "${p//\//\\}"; }

export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

# The folders of the MinGW runtime DLLs, as the posix compiler reports them.
dll_dirs=("$qt_prefix/bin")
for dll in libwinpthread-1.dll libgcc_s_seh-1.dll libstdc++-6.dll; do
    file=$(x86_64-w64-mingw32-g++-posix -print-file-name="$dll")
    [ -f "$file" ] && dll_dirs+=("$(dirname "$file")")
done
winepath=""
for dir in "${dll_dirs[@]}"; do
    entry=$(winpath "$dir")
    case ";$winepath;" in *";$entry;"*) ;; *) winepath+="${winepath:+;}$entry" ;; esac
done
export WINEPATH="$winepath${WINEPATH:+;$WINEPATH}"

# Qt's settings: the caller's QT_* first, then our defaults where the caller set none.
export QT_PLUGIN_PATH=${QT_PLUGIN_PATH:-$(winpath "$qt_prefix/plugins")}
export QT_FORCE_STDERR_LOGGING=${QT_FORCE_STDERR_LOGGING:-1}
# One folder, not searched below: WenQuanYi has the Chinese of the menus and Latin too.
if [ -z "${QT_QPA_FONTDIR:-}" ]; then
    for dir in /usr/share/fonts/truetype/wqy /usr/share/fonts/truetype/dejavu; do
        if [ -d "$dir" ]; then
            export QT_QPA_FONTDIR=$(winpath "$dir")
            break
        fi
    done
fi
[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
while IFS= read -r name; do
    export "WINE$name=${!name}"
done < <(compgen -e | grep '^QT_' || true)

if [ -z "${WINEPREFIX:-}" ]; then
    export WINEPREFIX="${TMPDIR:-/tmp}/tavelin-wine-$(id -u)"
fi
# Made once, under a lock, so suites started together by ctest -j share one prefix.
if [ ! -f "$WINEPREFIX/.initialised" ]; then
    mkdir -p "$WINEPREFIX"
    (
        flock 9
        if [ ! -f "$WINEPREFIX/.initialised" ]; then
            wineboot --init </dev/null >/dev/null 2>&1
            wineserver --wait </dev/null >/dev/null 2>&1 || true
            touch "$WINEPREFIX/.initialised"
        fi
    ) 9>"$WINEPREFIX.lock"
fi
# TAVELIN_WINE_PRIVATE_PREFIX=1: the program runs in a copy of that prefix made for it, with a
# wineserver and a registry of its own, removed afterwards. Programs sharing one prefix share
# its registry, and Wine's devenum rewrites the audio renderers' keys there each time a
# DirectShow graph looks for one: a graph in another process that looks meanwhile finds none and
# cannot render its MP3 (doRender: 0x80040218, VFW_E_CANNOT_RENDER).
private_prefix=""
if [ -n "${TAVELIN_WINE_PRIVATE_PREFIX:-}" ]; then
    private_prefix=$(mktemp -d "${TMPDIR:-/tmp}/tavelin-wine-private.XXXXXX")
    # The system folder (630 of the prefix's 695 MB: Wine's stub DLLs, which only a wineboot of
    # another Wine version rewrites) is shared by hard links; the registry and everything else a
    # program may write is copied. Where links cannot be made (another file system), all is copied.
    system32=drive_c/windows/system32
    tar -C "$WINEPREFIX" --exclude="./$system32" -cf - . | tar -C "$private_prefix" -xf -
    if ! cp -al "$WINEPREFIX/$system32" "$private_prefix/$system32" 2>/dev/null; then
        rm -rf "${private_prefix:?}/$system32"
        cp -a "$WINEPREFIX/$system32" "$private_prefix/$system32"
    fi
    export WINEPREFIX=$private_prefix
fi
wine wineboot </dev/null >/dev/null 2>&1 || true

if [ -z "$private_prefix" ]; then
    exec wine "$@"
fi

cleanup() {
    # Ends what the program left running in its own prefix (services, explorer) first.
    wineserver -k </dev/null >/dev/null 2>&1 || true
    wineserver --wait </dev/null >/dev/null 2>&1 || true
    rm -rf "$private_prefix"
}
trap cleanup EXIT
set +e
wine "$@"
status=$?
set -e
exit "$status"

#!/usr/bin/env bash
# Builds the Debian packages to ship, tavelin and tavelin-data (the demo pack, the same for every
# architecture), as Debian builds its own: in a tree of its own without the
# tests, with the compiler and linker flags of dpkg-buildflags (hardening among them), the program
# stripped; then checks them with lintian, which fails the script on any error or warning, and
# prints every tag down to the pedantic ones. The packages are BUILD/tavelin_VERSION_ARCH.deb and
# BUILD/tavelin-data_VERSION_all.deb; the script prints their paths last.
#   packaging/make-deb.sh [BUILD]        BUILD is build/deb unless given
#   TAVELIN_PACKAGE_MAINTAINER="Name <address>" sets the Maintainer (see packaging/CMakeLists.txt)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/install-packages.sh
build=${1:-build/deb}

# Warnings are errors in CI, as in ./test.
werror=OFF
[ -n "${CI:-}" ] && werror=ON
maintainer=()
[ -z "${TAVELIN_PACKAGE_MAINTAINER:-}" ] ||
    maintainer=("-DTAVELIN_PACKAGE_MAINTAINER=$TAVELIN_PACKAGE_MAINTAINER")
# Every hardening feature, bindnow among them (-Wl,-z,relro,-z,now), as Debian's packages ask.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# CMake takes no CPPFLAGS of its own, so the preprocessor's (_FORTIFY_SOURCE) join the compiler's.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
    -DTAVELIN_WARNINGS_AS_ERRORS=$werror \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" "${maintainer[@]}" >/dev/null
cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target tavelin tavelin_install_files
rm -f "$build"/tavelin_*.deb "$build"/tavelin-data_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
packages=("$build"/tavelin_*.deb "$build"/tavelin-data_*.deb)

echo "lintian --pedantic --display-info --display-experimental ${packages[*]}"
# Root is how CI and the package checks run; lintian only warns that it would rather not be.
lintian --pedantic --display-info --display-experimental --fail-on error,warning "${packages[@]}" \
    2> >(grep -v '^running with root privileges is not recommended!$' >&2)
printf '%s\n' "${packages[@]}"

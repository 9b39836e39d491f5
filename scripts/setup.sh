#!/usr/bin/env bash
# Installs what building, testing and the drawing fonts need; with the argument "fuzz" also the hardening and
# measuring tools: clang with its sanitizer and libFuzzer runtimes (scripts/fuzz.sh), Electric Fence (the InChI
# limits scan, bench/inchi_limits.cpp) and valgrind (instruction counts, bench/bench_render.py --instructions).
# Quick when everything is present.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config ccache
  librdkit-dev libcoordgen-dev libboost-dev libinchi-dev libeigen3-dev zlib1g-dev
  qt6-base-dev qt6-svg-dev libgl-dev
  pybind11-dev python3-dev python3-pytest
  libgtest-dev libgmock-dev
  fontconfig fonts-liberation2
  qpdf poppler-utils openbabel
)
if [ "${1:-}" = fuzz ]; then
  packages+=(clang libclang-rt-dev electric-fence valgrind)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# IBM Plex Sans from npm; without a registry Qt substitutes another sans font.
fontdir=/usr/local/share/fonts/ibm-plex-sans
if command -v npm >/dev/null && [ -z "$(fc-list 'IBM Plex Sans')" ]; then
  tmp=$(mktemp -d)
  if (cd "$tmp" && timeout 120 npm pack --silent @ibm/plex-sans >/dev/null 2>&1); then
    tar -xzf "$tmp"/*.tgz -C "$tmp"
    mkdir -p "$fontdir"
    # The package ships web fonts; FreeType reads WOFF directly.
    find "$tmp/package/fonts/complete" \( -name '*.otf' -o -name '*.ttf' -o -name '*.woff' \) -exec cp {} "$fontdir" \;
    fc-cache -f "$fontdir" >/dev/null
  else
    echo "setup: npm could not fetch @ibm/plex-sans; Qt will substitute the font" >&2
  fi
  rm -rf "$tmp"
fi

# Installs the Debian packages that are missing; sourced by run.sh and test.sh.
# Packages already installed are not touched, so a second run costs a dpkg query only.

KX_RUN_PACKAGES=(g++ lld cmake ninja-build ccache pkg-config qt6-base-dev libxcb1-dev libcups2-dev zlib1g-dev libjpeg-dev
  libpng-dev libgif-dev qt6-translations-l10n
  fonts-arphic-uming fonts-arphic-ukai fonts-wqy-microhei fonts-liberation)
KX_TEST_PACKAGES=(libgtest-dev libgmock-dev googletest libbenchmark-dev libxfixes-dev locales
  libreoffice-writer-nogui libreoffice-calc-nogui poppler-utils qpdf fpc python3-olefile
  xvfb xauth xdotool xclip imagemagick libgdk-pixbuf2.0-bin libxfixes3 openbox
  cups cups-client printer-driver-cups-pdf)
# The fuzz build's own (tools/fuzz/fuzz.sh): clang 14 and its libFuzzer and sanitizer runtimes.
KX_FUZZ_PACKAGES=(clang-14 libclang-rt-14-dev)

kx_missing_packages() {
  local pkg status
  for pkg in "$@"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
    [ "$status" = "installed" ] || printf '%s\n' "$pkg"
  done
}

kx_ensure_packages() {
  local missing
  missing=$(kx_missing_packages "$@")
  [ -z "$missing" ] && return 0
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: $(echo $missing)"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  # shellcheck disable=SC2086
  $sudo apt-get install -y -qq --no-install-recommends $missing
}

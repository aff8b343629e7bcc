#!/usr/bin/env bash
# Installs every Debian package the build and the tests need.
set -euo pipefail
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
  g++ cmake ninja-build pkg-config clang libclang-rt-14-dev \
  libicu-dev libcurl4-openssl-dev libssl-dev libasio-dev rapidjson-dev \
  libgtest-dev libgmock-dev googletest libbenchmark-dev \
  iproute2 util-linux binutils python3 minissdpd >/dev/null
# Independent peers of the video tests: openssl's TLS web server and certificates, ffmpeg's
# motion-JPEG muxer.
$SUDO apt-get install -y -qq --no-install-recommends openssl ffmpeg >/dev/null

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
  iproute2 util-linux binutils python3 >/dev/null
# Independent peers of the tests: minissdpd (SSDP), openssl's TLS web server and certificates, ffmpeg's
# motion-JPEG muxer, Apache and lighttpd (Basic and Digest), nginx (TLS, HTTP/2), tinyproxy.
# The tests start the servers themselves: none may start as a service while installed.
added_policy=""
if [ ! -e /usr/sbin/policy-rc.d ]; then
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee /usr/sbin/policy-rc.d >/dev/null
  $SUDO chmod +x /usr/sbin/policy-rc.d
  added_policy=1
fi
$SUDO apt-get install -y -qq --no-install-recommends minissdpd openssl ffmpeg \
  apache2-bin lighttpd nginx tinyproxy-bin >/dev/null
[ -z "$added_policy" ] || $SUDO rm -f /usr/sbin/policy-rc.d

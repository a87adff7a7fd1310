#!/usr/bin/env bash
# Installs what building, testing and fuzzing need, from Debian's packages (the Python
# module: the interpreter's headers, pybind11, pytest, setuptools, wheel, pip and venv).
set -euo pipefail
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
  cmake ninja-build g++ make pkg-config ca-certificates \
  libxml2-dev libxml2-utils libssl-dev libzip-dev zipcmp zipmerge ziptool unzip \
  nlohmann-json3-dev libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev \
  clang libclang-rt-14-dev python3 locales time \
  python3-dev pybind11-dev python3-pybind11 python3-pytest python3-setuptools python3-wheel \
  python3-pip python3-venv >/dev/null
# A comma-decimal locale, so the locale-dependent number reading is tested for real.
if ! locale -a 2>/dev/null | grep -qi '^nb_NO.utf8$'; then
  $SUDO localedef -i nb_NO -f UTF-8 nb_NO.UTF-8 >/dev/null 2>&1 || true
fi

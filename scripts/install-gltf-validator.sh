#!/usr/bin/env bash
# Installs the Khronos glTF validator (npm package gltf-validator) into a
# folder of the build tree, once. Never fails itself: without npm or without
# the registry the glTF validation tests skip their check and say why, and
# under CI=true they fail instead (tests/export/gltf_validator.h).
# Usage: install-gltf-validator.sh PREFIX
set -uo pipefail
prefix="${1:?usage: install-gltf-validator.sh PREFIX}"
if [ -f "$prefix/node_modules/gltf-validator/package.json" ]; then
  exit 0
fi
if ! command -v npm >/dev/null 2>&1 || ! command -v node >/dev/null 2>&1; then
  echo "gltf-validator not installed: node or npm is missing (scripts/install-deps.sh installs them)"
  exit 0
fi
mkdir -p "$prefix"
# Test programs call this once each: after a failure, wait before asking the
# registry again.
if [ -n "$(find "$prefix/install-failed" -mmin -30 2>/dev/null)" ]; then
  echo "gltf-validator not installed: the last attempt failed (see $prefix/npm-install.log)"
  exit 0
fi
# npm installs into the nearest folder with a package.json: give it its own.
[ -f "$prefix/package.json" ] || echo '{"private": true}' >"$prefix/package.json"
if ! (cd "$prefix" && timeout 300 npm install --prefix "$prefix" --no-audit --no-fund --fetch-retries=1 \
     --fetch-timeout=60000 gltf-validator) >"$prefix/npm-install.log" 2>&1; then
  echo "gltf-validator not installed: npm could not install it (see $prefix/npm-install.log)"
  touch "$prefix/install-failed"
fi
exit 0

#!/usr/bin/env bash
# Installs what is missing, builds the libraries and installs them under
# PREFIX (default ./dist).
set -euo pipefail
cd "$(dirname "$0")/.."
prefix=${PREFIX:-$PWD/dist}

bash scripts/deps.sh
bash scripts/build.sh main
cmake --install build-main --prefix "$prefix"
echo "Built and installed the client libraries under $prefix (lib/, include/vq/)."
echo "The programs are not part of this build yet."

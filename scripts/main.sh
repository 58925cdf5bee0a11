#!/usr/bin/env bash
# Installs what is missing, builds the libraries and the programs, installs
# them under PREFIX (default ./dist), and runs the programs against a local
# test cluster (scripts/demo.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
prefix=${PREFIX:-$PWD/dist}

bash scripts/deps.sh
bash scripts/build.sh main
cmake --install build-main --prefix "$prefix" >/dev/null
echo "Installed the client libraries and the programs under $prefix."
echo
bash scripts/demo.sh build-main

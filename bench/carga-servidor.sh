#!/usr/bin/env bash
# Many registers on one Firebird server: 1, 2, 4 and 8 registers x 200 sales
# each (ventara-load, a private server on 127.0.0.1 per run, forced writes on;
# cash, credit, voucher and parked sales mixed), one summary line per run:
# sales/s, closing p50/p95/p99, lock conflicts retried, the database checks.
# Usage: bench/carga-servidor.sh [BUILD_DIR] [SALES]
set -euo pipefail
build=${1:-build}
vendas=${2:-200}
for caixas in 1 2 4 8; do
  "$build/bin/ventara-load" --caixas "$caixas" --vendas "$vendas" --limite 900
done

#!/usr/bin/env bash
# Finishes a QR-code sign-in against the local test backend that scripts/run.sh
# started: signs in as a demo user and scans and confirms the newest QR code,
# as the phone client would. Usage: scripts/qr-confirm.sh <user name> <password>
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -ne 2 ]; then
  echo "usage: scripts/qr-confirm.sh <user name> <password>  (a demo account printed by scripts/run.sh)" >&2
  exit 2
fi
RUN_DIR="$PWD/build/run-data"
LOG="$RUN_DIR/server.log"
CA="$RUN_DIR/server/ca.pem"
PORT="${LIRUNE_PORT:-8443}"
BASE="https://127.0.0.1:$PORT/api/v1"
if [ ! -f "$LOG" ] || [ ! -f "$CA" ]; then
  echo "No local backend found under $RUN_DIR: start Lirune with scripts/run.sh first." >&2
  exit 1
fi
SID=$(awk '$1 == "qr-session" { sid = $2 } END { print sid }' "$LOG")
if [ -z "$SID" ]; then
  echo "No QR code yet: open the QR-code sign-in on Lirune's sign-in page first." >&2
  exit 1
fi

json_escape() { printf '%s' "$1" | sed -e 's/\\/\\\\/g' -e 's/"/\\"/g'; }
field() { sed -n "s/.*\"$1\":\"\\([^\"]*\\)\".*/\\1/p"; }
post() { # path body [token]
  local auth=()
  [ -n "${3:-}" ] && auth=(-H "Authorization: Bearer $3")
  curl -sS --cacert "$CA" -H 'Content-Type: application/json' "${auth[@]}" -d "$2" "$BASE$1"
}

answer=$(post /auth/login "{\"username\":\"$(json_escape "$1")\",\"password\":\"$(json_escape "$2")\",\"device_id\":\"qr-confirm\",\"device_type\":\"ios\",\"device_name\":\"qr-confirm.sh\"}")
token=$(printf '%s' "$answer" | field token)
if [ -z "$token" ]; then
  echo "Sign-in as $1 failed: $(printf '%s' "$answer" | field message)" >&2
  exit 1
fi
for step in scan confirm; do
  answer=$(post "/auth/qr/$step" "{\"session_id\":\"$SID\"}" "$token")
  case "$answer" in
    *'"code":0'*) ;;
    *) echo "QR $step failed: $(printf '%s' "$answer" | field message)" >&2; exit 1 ;;
  esac
done
echo "Confirmed: Lirune signs in as $1."

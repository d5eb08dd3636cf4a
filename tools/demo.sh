#!/usr/bin/env bash
# Lays out a demo installation under build/demo, starts the message service, a mixed detector
# fleet and the console. Without a display everything runs under Xvfb and screenshots are
# saved every 10 seconds. Ctrl+C stops it all.
set -euo pipefail
ROOT="$1"
BUILD="$2"
BIN="$BUILD/bin"
DEMO="$BUILD/demo"
CONSOLE_PORT="${LARKSPUR_DEMO_PORT:-50002}"
DETECTOR_PORT=$((CONSOLE_PORT + 1))

rm -rf "$DEMO"
mkdir -p "$DEMO"/{etc,log,template,help,bin,screenshots,sandbox}
cp -r "$ROOT"/share/etc/. "$DEMO/etc/"
# The console's management address, which the detectors report as their main console (a
# detector's main console may not be set to 127.0.0.1). Everything still runs on loopback.
CONSOLE_ADDRESS=10.10.0.1
sed -i "s/\(<bindip [^>]*value=\"\)127\.0\.0\.1\"/\1$CONSOLE_ADDRESS\"/" "$DEMO/etc/class.conf"
cp "$ROOT/share/template/default.template" "$ROOT/share/template/alltemplate.xml" "$DEMO/template/"
[[ -d "$ROOT/share/help" ]] && cp -r "$ROOT/share/help/." "$DEMO/help/"
for tool in toi-service detector-sim copydata-send acctmgr rulepull liblogscribe.so; do
  [[ -x "$BIN/$tool" ]] && ln -sf "$BIN/$tool" "$DEMO/bin/$tool"
done
# The companions the menus start (参数设置, the session button, ARP查询, Ping); they find the
# installation as the parent of the bin folder they are started from.
for tool in cfgdesk sv nbrlook netecho; do
  [[ -x "$BIN/$tool" ]] && ln -sf "$BIN/$tool" "$DEMO/bin/$tool"
done
# The log analysis program that "日志分析" starts (it finds the installation from its bin folder).
[[ -x "$BIN/Tallyglass" ]] && ln -sf "$BIN/Tallyglass" "$DEMO/bin/Tallyglass"

# The online update: a library one version newer, published in a feed signed with a key made
# now and served over HTTPS on a loopback port with a certificate of a throwaway CA (whose key
# is deleted once it has signed). "在线升级..." fetches, verifies and installs it; the automatic
# rule upgrade then carries it to the detectors.
FEED_PORT=$((CONSOLE_PORT + 2))
FEED="$DEMO/feed"
mkdir -p "$FEED/site" "$FEED/staging"
(umask 077 && mkdir -p "$FEED/keys" "$FEED/tls")
quietly() { "$@" >>"$FEED/setup.log" 2>&1 || { cat "$FEED/setup.log" >&2; exit 1; }; }
python3 - "$DEMO/template/default.template" "$FEED/staging/default.template" <<'PY'
import sys
text = open(sys.argv[1], encoding="utf-16", newline="").read()
head, sep, rest = text.partition('<rulever value="')
version, quote, tail = rest.partition('"')
parts = version.split(".")
parts[-1] = str(int(parts[-1]) + 1).zfill(len(parts[-1]))
newer = head + sep + ".".join(parts) + quote + tail
with open(sys.argv[2], "w", encoding="utf-16", newline="") as out:
    out.write(newer)
PY
quietly "$BIN/rulefeed" keygen --out "$FEED/keys"
cp "$FEED/keys/rulefeed.pub" "$DEMO/etc/rulefeed.pub"
quietly "$BIN/rulefeed" publish --key "$FEED/keys/rulefeed.key" \
  --template "$FEED/staging/default.template" --out "$FEED/site"
quietly openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes \
  -keyout "$FEED/tls/ca.key" -out "$DEMO/etc/rulefeed-ca.pem" -days 7 -subj "/CN=Demo feed CA"
quietly openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes \
  -keyout "$FEED/tls/server.key" -out "$FEED/tls/server.csr" -subj "/CN=127.0.0.1"
printf 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' \
  >"$FEED/tls/server.ext"
quietly openssl x509 -req -in "$FEED/tls/server.csr" -CA "$DEMO/etc/rulefeed-ca.pem" \
  -CAkey "$FEED/tls/ca.key" -CAcreateserial -out "$FEED/tls/server.pem" -days 7 \
  -extfile "$FEED/tls/server.ext"
rm -f "$FEED/tls/ca.key" "$FEED/tls/server.csr" "$DEMO/etc/rulefeed-ca.srl"
printf 'url=https://127.0.0.1:%s/\ncafile=etc/rulefeed-ca.pem\n' "$FEED_PORT" \
  >"$DEMO/etc/rulepull.conf"

# The operator accounts: an administrator with a fresh random password, kept owner-only.
"$BIN/acctmgr" --app-path "$DEMO" init
DEMO_PASSWORD="$(head -c 48 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | cut -c1-16)"
(umask 077 && printf '%s\n' "$DEMO_PASSWORD" >"$DEMO/etc/demo-password")
printf '%s\n' "$DEMO_PASSWORD" | "$BIN/acctmgr" --app-path "$DEMO" add admin --group 管理员 --authmode both
echo "demo operator: admin / $DEMO_PASSWORD (also in $DEMO/etc/demo-password)"

PIDS=()
cleanup() {
  trap - INT TERM EXIT
  for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do kill -TERM "${PIDS[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  echo "demo stopped; logs in $DEMO"
}
trap cleanup INT TERM EXIT

HEADLESS=0
if [[ -z "${DISPLAY:-}" ]]; then
  HEADLESS=1
  export DISPLAY=:${LARKSPUR_DEMO_DISPLAY:-87}
  Xvfb "$DISPLAY" -screen 0 1600x1000x24 -nolisten tcp >"$DEMO/xvfb.log" 2>&1 &
  PIDS+=($!)
  sleep 1
fi

"$BIN/rulefeed" serve --dir "$FEED/site" --cert "$FEED/tls/server.pem" \
  --key "$FEED/tls/server.key" --port "$FEED_PORT" >"$DEMO/rulefeed.log" 2>&1 &
PIDS+=($!)

"$BIN/toi-service" --console-port "$CONSOLE_PORT" --detector-port "$DETECTOR_PORT" \
  >"$DEMO/toi-service.log" 2>&1 &
PIDS+=($!)
sleep 0.5

"$BIN/detector-sim" --port "$DETECTOR_PORT" --master "$CONSOLE_ADDRESS" --seed 7 \
  --rules "$DEMO/template/default.template" --sandbox "$DEMO/sandbox" --alert-rate 0.5 \
  --detector 10.10.0.11,1,7 --detector 10.10.0.12,1,7 --detector 10.10.0.13,1,3 \
  --detector 10.10.0.14,1,3 --detector 10.10.0.15,1,6 --detector 10.10.0.21,4,7 \
  --detector 10.10.0.22,4,3 --detector 10.10.0.31,16,3 \
  >"$DEMO/detector-sim.log" 2>&1 &
PIDS+=($!)

# The browser engine of the details page will not start its sandbox as root (containers, CI),
# nor use a GPU under Xvfb.
if [[ $EUID -eq 0 ]]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
if ((HEADLESS)); then export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu"; fi

LOGIN=()
((HEADLESS)) && LOGIN=(--login-user admin --password-file "$DEMO/etc/demo-password")
QT_QPA_PLATFORM=xcb "$BIN/larkspur-console" --app-path "$DEMO" --toi-port "$CONSOLE_PORT" \
  "${LOGIN[@]}" >"$DEMO/console.log" 2>&1 &
CONSOLE=$!
PIDS+=($CONSOLE)

# A tour of the console's windows for the pictures: the main window, chart pages, the scheduled
# update dialog, the custom condition wizard and the help window, each saved under its name.
# It drives the console with xdotool at the positions of the 1600x1000 screen.
tour() {
  local shots="$DEMO/screenshots"
  shot() { "$BIN/screen-grab" "$shots" --save-as "$1" >/dev/null 2>&1 || true; }
  click() { xdotool mousemove "$1" "$2" click 1; sleep 2; }
  keys() { xdotool key --delay 150 "$@"; sleep 3; }
  sleep 30
  shot main
  # Ctrl+L in the alert window locks its view; alerts that come meanwhile show at the unlock.
  click 800 330 && keys ctrl+l && shot alerts-locked
  sleep 12 && shot alerts-still-locked
  keys ctrl+l && shot alerts-unlocked
  # A double click on an alert opens its details page.
  xdotool mousemove 400 200 click --repeat 2 --delay 80 1; sleep 6
  shot details && keys Escape
  click 47 236 && shot chart-cpu              # 探测器 > CPU信息
  click 47 298 && shot chart-memory           # 探测器 > 内存信息
  click 47 174 && shot system-log             # 探测器 > 系统日志信息
  click 50 941 && click 47 215 && shot chart-packets   # 网络流量 > 每秒报文数
  click 47 281 && shot chart-bytes            # 网络流量 > 每秒字节数
  click 50 72 && click 47 112                 # back to 探测器 > 探测器信息
  keys alt+r Down Down Return && shot scheduled-update && keys Escape
  # Without a window manager a closed dialog leaves no window active: a click gives it back.
  click 800 330 && keys alt+f Down Return && shot custom-wizard && keys Escape
  click 800 330 && keys F1 && shot help && keys Escape
  # 日志分析 starts the log analysis program on the demo's archive: history, summary, system log.
  click 800 330 && keys alt+a Return && sleep 5 && shot analysis-history
  # The history filtered by one detector, and its newest alert with the dump of its raw bytes.
  click 539 77 && xdotool type --delay 80 10.10.0.11 && click 792 77 && shot analysis-filtered
  xdotool mousemove 400 128 click --repeat 2 --delay 80 1; sleep 3
  shot analysis-alert && keys Escape
  click 96 14 && sleep 3 && shot analysis-summary     # its tab 统计
  click 155 14 && shot analysis-system-log           # its tab 系统日志
  pkill -f "$DEMO/bin/Tallyglass" || true
  # The same archive exported from the command line, as a cron job would.
  "$DEMO/bin/Tallyglass" --app-path "$DEMO" --export "$DEMO/alerts.csv" &&
    echo "exported the archive to $DEMO/alerts.csv"
}

if ((HEADLESS)); then
  if command -v xdotool >/dev/null; then
    tour >"$DEMO/tour.log" 2>&1 &
    PIDS+=($!)
  fi
  "$BIN/screen-grab" "$DEMO/screenshots" --every 10 >"$DEMO/screen-grab.log" 2>&1 &
  PIDS+=($!)
  echo "running headless under Xvfb: screenshots every 10 s in $DEMO/screenshots (latest.png)"
fi
echo "console, service (port $CONSOLE_PORT), 8 detectors and the rule feed (https://127.0.0.1:$FEED_PORT/) running; Ctrl+C stops them"
wait "$CONSOLE" || true

#!/usr/bin/env bash
# Checks the Debian package that `./run package` leaves in BUILD_DIR: its control data, layout,
# permissions, conffiles, service unit and desktop entry; then installs it into a scratch root
# with its maintainer scripts, installs it again over itself, removes it and purges it.
# Without a package it says so and passes.
set -uo pipefail
export PATH="$PATH:/usr/sbin:/sbin"

BUILD_DIR="${1:?usage: check-package.sh BUILD_DIR}"
DEB="$(ls -t "$BUILD_DIR"/larkspur-console_*.deb 2>/dev/null | head -1)"
if [[ -z "$DEB" ]]; then
  echo "skipped: no larkspur-console_*.deb in $BUILD_DIR (./run package builds it)"
  exit 0
fi
echo "checking $DEB"

APP=usr/lib/larkspur
CONF=etc/larkspur
STATE=var/lib/larkspur
UNIT=larkspur-toi-service.service
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
FAILURES=0
fail() {
  echo "FAIL: $*"
  FAILURES=$((FAILURES + 1))
}
note() { echo "note: $*"; }

# --- Control data ---
dpkg-deb -e "$DEB" "$WORK/control" || { echo "FAIL: dpkg-deb -e"; exit 1; }
CONTROL="$WORK/control/control"
[[ "$(dpkg-deb -f "$DEB" Package)" == larkspur-console ]] || fail "package name"
DEPENDS="$(dpkg-deb -f "$DEB" Depends)"
for dep in libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libqt6sql6 libqt6charts6 \
  libqt6webenginewidgets6 libqt6sql6-sqlite libqt6sql6-psql libexpat1 libxerces-c3.2 libssl3 \
  cron debconf; do
  grep -Eq "(^|[ ,|])$dep( |,|$)" <<<"$DEPENDS" || fail "Depends lacks $dep: $DEPENDS"
done
for script in config postinst prerm postrm; do
  f="$WORK/control/$script"
  [[ -x "$f" ]] || { fail "control member $script missing or not executable"; continue; }
  sh -n "$f" || fail "$script: shell syntax"
done
grep -q '^Template: larkspur-console/console-account$' "$WORK/control/templates" 2>/dev/null ||
  fail "debconf template for the console's account"

# --- Files: owners, conffiles, layout ---
dpkg-deb -c "$DEB" >"$WORK/listing" || fail "dpkg-deb -c"
owners="$(awk '{print $2}' "$WORK/listing" | sort -u)"
[[ "$owners" == root/root ]] || fail "files not all root/root: $owners"
DATA="$WORK/data"
dpkg-deb -x "$DEB" "$DATA" || { echo "FAIL: dpkg-deb -x"; exit 1; }

# Every file under /etc is a conffile and every conffile is shipped.
(cd "$DATA" && find etc -type f | sed 's|^|/|' | sort) >"$WORK/etc-files"
sort "$WORK/control/conffiles" >"$WORK/conffiles"
diff -u "$WORK/conffiles" "$WORK/etc-files" >"$WORK/conffiles.diff" ||
  fail "conffiles differ from the files under /etc: $(cat "$WORK/conffiles.diff")"

# path | kind (f file, d folder, l link) | mode or link target
while IFS='|' read -r path kind want; do
  p="$DATA/$path"
  case "$kind" in
    f) [[ -f "$p" && ! -L "$p" ]] || { fail "$path: missing file"; continue; } ;;
    d) [[ -d "$p" && ! -L "$p" ]] || { fail "$path: missing folder"; continue; } ;;
    l) [[ -L "$p" ]] || { fail "$path: not a link"; continue; }
       [[ "$(readlink "$p")" == "$want" ]] || fail "$path -> $(readlink "$p"), expected $want"
       continue ;;
  esac
  mode="$(stat -c %a "$p")"
  [[ "$mode" == "$want" ]] || fail "$path: mode $mode, expected $want"
done <<EOF
$APP/bin/larkspur-console|f|755
$APP/bin/toi-service|f|755
$APP/bin/acctmgr|f|755
$APP/bin/rulepull|f|755
$APP/bin/liblogscribe.so|f|644
$APP/help/consolehelp/topics.txt|f|644
$APP/share/etc/class.conf|f|644
$APP/share/etc/db.conf|f|644
$APP/share/template/default.template|f|644
$APP/share/template/alltemplate.xml|f|644
$APP/etc|l|../../../etc/larkspur
$APP/log|l|../../../var/lib/larkspur/log
$APP/template|l|../../../var/lib/larkspur/template
usr/bin/larkspur-console|l|../lib/larkspur/bin/larkspur-console
$CONF|d|755
$CONF/class.conf|f|644
$CONF/db.conf|f|644
etc/xdg/Corvane/ids v2.conf|f|644
etc/default/larkspur-toi-service|f|644
usr/share/applications/larkspur-console.desktop|f|644
usr/share/icons/hicolor/scalable/apps/larkspur-console.svg|f|644
EOF
[[ ! -e "$DATA/var" ]] || fail "the package ships files under /var (its scripts make the state folders)"
[[ ! -e "$DATA/$APP/share/template/README.md" ]] || fail "a developer note is shipped"

# The system setting names the installation directory.
apppath="$(sed -n 's/^App%20Path=//p' "$DATA/etc/xdg/Corvane/ids v2.conf")"
[[ "$apppath" == "/$APP" ]] || fail "ids v2.conf names '$apppath', expected /$APP"

# Programs found in the installation, never in the build tree.
for f in "$DATA/$APP"/bin/*; do
  dynamic="$(readelf -d "$f" 2>&1)"
  if grep -E '\((RPATH|RUNPATH)\)' <<<"$dynamic"; then
    fail "${f#"$DATA"/} carries a run path"
  fi
done

# --- The desktop entry ---
DESKTOP="$DATA/usr/share/applications/larkspur-console.desktop"
exec_path="$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$DESKTOP")"
[[ -x "$DATA$exec_path" ]] || fail "desktop entry starts '$exec_path', which the package lacks"
grep -q '^Icon=larkspur-console$' "$DESKTOP" || fail "desktop entry icon"
if command -v desktop-file-validate >/dev/null; then
  out="$(desktop-file-validate "$DESKTOP" 2>&1)" && [[ -z "$out" ]] || fail "desktop-file-validate: $out"
else
  note "desktop-file-validate not installed; desktop entry not validated"
fi

# --- The message service's unit ---
unit_file="$(find "$DATA/lib/systemd/system" "$DATA/usr/lib/systemd/system" -name "$UNIT" 2>/dev/null | head -1)"
if [[ -z "$unit_file" ]]; then
  fail "no $UNIT"
else
  while IFS= read -r line; do
    grep -qxF "$line" "$unit_file" || fail "$UNIT lacks '$line'"
  done <<'EOF'
Restart=on-failure
NoNewPrivileges=yes
ProtectSystem=strict
PrivateTmp=yes
DynamicUser=yes
EnvironmentFile=-/etc/default/larkspur-toi-service
WantedBy=multi-user.target
EOF
  user="$(sed -n 's/^User=//p' "$unit_file")"
  [[ -n "$user" && "$user" != root ]] || fail "$UNIT runs as '${user:-root}'"
  execstart="$(sed -n 's/^ExecStart=//p' "$unit_file")"
  program="${execstart%% *}"
  [[ -x "$DATA$program" ]] || fail "$UNIT starts '$program', which the package lacks"
  # The unit as installed, pointed at the unpacked program.
  mkdir -p "$WORK/unit"
  sed "s|/$APP/|$DATA/$APP/|g" "$unit_file" >"$WORK/unit/$UNIT"
  if command -v systemd-analyze >/dev/null; then
    out="$(systemd-analyze verify "$WORK/unit/$UNIT" 2>&1)" && [[ -z "$out" ]] ||
      fail "systemd-analyze verify: $out"
    if [[ "$(systemd-analyze security --help 2>&1)" == *--offline* ]]; then
      # Exposure 0-100 (shown as 0.0-10.0); the unit scores about 10.
      systemd-analyze security --offline=true --threshold=25 "$WORK/unit/$UNIT" >"$WORK/security" 2>&1 ||
        fail "unit exposure above 2.5: $(grep 'Overall exposure' "$WORK/security")"
    fi
  else
    note "systemd-analyze not installed; unit not verified"
  fi
  # The command line the unit runs, with the package's settings and free ports, is accepted.
  (
    set -a
    eval "$(sed -n 's/^Environment=//p' "$unit_file")"
    . "$DATA/etc/default/larkspur-toi-service"
    CONSOLE_PORT=0 DETECTOR_PORT=0
    eval "set -- $execstart"
    exec timeout 60 "$DATA$1" "${@:2}"
  ) >"$WORK/service.out" 2>&1 &
  service=$!
  for _ in $(seq 300); do
    grep -q '^toi-service listening:' "$WORK/service.out" && break
    kill -0 "$service" 2>/dev/null || break
    sleep 0.1
  done
  grep -q '^toi-service listening:' "$WORK/service.out" ||
    fail "the unit's command line does not start the service: $(cat "$WORK/service.out")"
  kill "$service" 2>/dev/null
  wait "$service" 2>/dev/null
fi

# --- Installed into a scratch root with its scripts, again over itself, removed, purged ---
if [[ "$(dpkg --force-help 2>&1)" != *script-chrootless* ]]; then
  note "this dpkg cannot run maintainer scripts under another root; installation not checked"
else
  R="$WORK/root"
  mkdir -p "$R/var/lib/dpkg/info" "$R/var/lib/dpkg/updates"
  : >"$R/var/lib/dpkg/status"
  DPKG=(dpkg "--root=$R" --force-script-chrootless --force-depends --log=/dev/null)
  ((EUID == 0)) || DPKG+=(--force-not-root)
  me="$(id -un)"
  # What the running system has before; the scratch installation must add none of it.
  host_paths=(/etc/larkspur /var/lib/larkspur "/etc/systemd/system/multi-user.target.wants/$UNIT")
  host_before=()
  for p in "${host_paths[@]}"; do
    [[ -e "$p" || -L "$p" ]] && host_before+=(1) || host_before+=(0)
  done

  "${DPKG[@]}" -i "$DEB" >"$WORK/dpkg.log" 2>&1 || fail "install: $(cat "$WORK/dpkg.log")"
  for d in "$CONF" "$STATE" "$STATE/log" "$STATE/template"; do
    got="$(stat -c '%a %U' "$R/$d" 2>/dev/null)"
    [[ "$got" == "700 $me" ]] || fail "$d: '$got', expected '700 $me'"
  done
  for f in "$CONF/audit.xml" "$CONF/audit.keys" "$CONF/operators-ca.key" \
    "$STATE/template/default.template" "$STATE/template/alltemplate.xml"; do
    got="$(stat -c '%a %U' "$R/$f" 2>/dev/null)"
    [[ "$got" == "600 $me" ]] || fail "$f: '$got', expected '600 $me'"
  done
  cmp -s "$R/$APP/share/template/default.template" "$R/$STATE/template/default.template" ||
    fail "the rule library was not started from the shipped one"
  # The installation directory is whole: the account tool works through its links.
  acctmgr=("$R/$APP/bin/acctmgr" --app-path "$R/$APP")
  printf 'Site-pw-1\n' | "${acctmgr[@]}" add admin --group 管理员 >"$WORK/acctmgr.log" 2>&1 ||
    fail "acctmgr add in the installation: $(cat "$WORK/acctmgr.log")"

  # What the site changes, and what an upgrade must leave alone.
  echo '<!-- site -->' >>"$R/$CONF/db.conf"
  echo 'site rules' >>"$R/$STATE/template/default.template"
  echo 'log' >"$R/$STATE/log/syslog.db"
  cp "$R/$STATE/template/default.template" "$WORK/site.template"
  "${DPKG[@]}" -i "$DEB" >"$WORK/dpkg.log" 2>&1 || fail "upgrade: $(cat "$WORK/dpkg.log")"
  kept() {
    [[ "$(tail -1 "$R/$CONF/db.conf" 2>/dev/null)" == '<!-- site -->' ]] || fail "$1: db.conf edit lost"
    cmp -s "$WORK/site.template" "$R/$STATE/template/default.template" || fail "$1: rule library replaced"
    [[ -f "$R/$STATE/log/syslog.db" ]] || fail "$1: log lost"
  }
  kept upgrade
  [[ "$("${acctmgr[@]}" list 2>&1)" == admin* ]] || fail "upgrade: accounts lost"

  "${DPKG[@]}" -r larkspur-console >"$WORK/dpkg.log" 2>&1 || fail "remove: $(cat "$WORK/dpkg.log")"
  [[ ! -e "$R/$APP" ]] || fail "remove left $APP"
  kept remove
  [[ -f "$R/$CONF/audit.xml" ]] || fail "remove: accounts lost"

  "${DPKG[@]}" -P larkspur-console >"$WORK/dpkg.log" 2>&1 || fail "purge: $(cat "$WORK/dpkg.log")"
  for p in "$CONF" "$STATE" "etc/xdg/Corvane/ids v2.conf" etc/default/larkspur-toi-service; do
    [[ ! -e "$R/$p" ]] || fail "purge left $p"
  done

  for i in "${!host_paths[@]}"; do
    p="${host_paths[i]}"
    if ((!host_before[i])) && [[ -e "$p" || -L "$p" ]]; then
      fail "the scratch installation made $p on the running system"
    fi
  done
fi

if ((FAILURES)); then
  echo "$FAILURES check(s) failed"
  exit 1
fi
echo "package checks passed"

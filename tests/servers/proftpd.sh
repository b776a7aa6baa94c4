#!/bin/bash
# A proftpd on 127.0.0.1 for listing-style tests, its binary, config, content and log in one
# directory. Debian's FTP servers conflict with each other, so the package is fetched with
# apt-get download and unpacked into DIR instead of installed; vsftpd stays as it is.
#   proftpd.sh start DIR   unpacks and starts the server detached, writes the port to DIR/port
#   proftpd.sh stop DIR    stops the server started into DIR
# DIR/anon is the anonymous root (files put there must be readable by everyone).
set -euo pipefail
. "$(dirname "$0")/common.sh"

usage() { echo "usage: $0 start|stop DIR" >&2; exit 2; }
[ $# -eq 2 ] || usage
CMD=$1
DIR=$2

# The libraries the binary links that a vsftpd machine lacks; they install without conflicts.
unpack() {
  local pkg=$DIR/pkg
  mkdir -p "$pkg"
  for lib in libmemcached11 libmemcachedutil2 libpcre2-posix3; do
    dpkg -s "$lib" >/dev/null 2>&1 || need_package "/nonexistent/$lib" "$lib"
  done
  (cd "$pkg" && apt-get download proftpd-core >/dev/null 2>&1) ||
    { apt-get update >/dev/null && (cd "$pkg" && apt-get download proftpd-core >/dev/null); }
  dpkg -x "$pkg"/proftpd-core_*.deb "$pkg/root"
}

write_config() {
  local port=$1
  cat >"$DIR/proftpd.conf" <<CONF
ServerName "morvex test $2"
ServerIdent on "morvex test $2"
ServerType standalone
Port $port
DefaultAddress 127.0.0.1
SocketBindTight on
UseIPv6 off
User nobody
Group nogroup
PidFile $DIR/proftpd.pid
ScoreboardFile $DIR/proftpd.scoreboard
DelayTable $DIR/proftpd.delay
SystemLog $DIR/proftpd.log
TransferLog $DIR/xfer.log
WtmpLog off
UseReverseDNS off
PassivePorts 32000 32999
AllowRetrieveRestart on
RequireValidShell off
ShowSymlinks on
<Anonymous $DIR/anon>
  User ftp
  Group nogroup
  UserAlias anonymous ftp
  <Limit WRITE>
    DenyAll
  </Limit>
</Anonymous>
CONF
}

start() {
  [ "$(id -u)" = 0 ] || { echo "proftpd needs root to run" >&2; exit 1; }
  mkdir -p "$DIR/anon"
  chmod 755 "$DIR"
  id ftp >/dev/null 2>&1 || useradd -r -d /srv/ftp -s /usr/sbin/nologin ftp
  [ -x "$DIR/pkg/root/usr/sbin/proftpd" ] || unpack
  local attempt port token
  for attempt in $(seq 1 10); do
    port=$((20000 + RANDOM % 9000))
    port_in_use "$port" && continue
    token="$$-$attempt-$RANDOM"
    write_config "$port" "$token"
    setsid "$DIR/pkg/root/usr/sbin/proftpd" -n -c "$DIR/proftpd.conf" </dev/null >>"$DIR/stdout.log" 2>&1 &
    keep_if_up "$!" "$port" && return 0
  done
  echo "proftpd did not start; see $DIR/stdout.log" >&2
  exit 1
}

case $CMD in
  start) start ;;
  stop) stop_server ;;
  *) usage ;;
esac

#!/bin/bash
# A pure-ftpd on 127.0.0.1 for listing-style tests, its binary, users, content and log in one
# directory. Debian's FTP servers conflict with each other, so the package is fetched with
# apt-get download and unpacked into DIR instead of installed; vsftpd stays as it is.
# pure-ftpd's anonymous root is the system ftp user's home, which other servers use: it is left
# alone, anonymous logins are refused, and a virtual user of DIR's own user database logs in.
#   pureftpd.sh start DIR   unpacks and starts the server detached, writes the port to DIR/port
#   pureftpd.sh stop DIR    stops the server started into DIR
# DIR/root is the virtual user's root (files put there must be readable by everyone); the user
# and password are in DIR/user and DIR/password.
set -euo pipefail
. "$(dirname "$0")/common.sh"

usage() { echo "usage: $0 start|stop DIR" >&2; exit 2; }
[ $# -eq 2 ] || usage
CMD=$1
DIR=$2
USER_NAME=morvex
PASSWORD=pure-secret

unpack() {
  local pkg=$DIR/pkg
  mkdir -p "$pkg"
  (cd "$pkg" && apt-get download pure-ftpd >/dev/null 2>&1) ||
    { apt-get update >/dev/null && (cd "$pkg" && apt-get download pure-ftpd >/dev/null); }
  dpkg -x "$pkg"/pure-ftpd_*.deb "$pkg/root"
}

# The user runs as nobody, chrooted into DIR/root. pure-pw hashes with a slow argon2id (seconds
# per login): a SHA-512 crypt hash takes its place before the database is built.
write_users() {
  local pw=$DIR/pkg/root/usr/bin/pure-pw hash
  rm -f "$DIR/pureftpd.passwd" "$DIR/pureftpd.pdb"
  printf '%s\n%s\n' "$PASSWORD" "$PASSWORD" |
    "$pw" useradd "$USER_NAME" -u nobody -g nogroup -d "$DIR/root" -f "$DIR/pureftpd.passwd" >/dev/null
  hash=$(openssl passwd -6 "$PASSWORD")
  awk -F: -v OFS=: -v h="$hash" -v u="$USER_NAME" '$1==u{$2=h}1' "$DIR/pureftpd.passwd" \
    >"$DIR/pureftpd.passwd.new"
  mv "$DIR/pureftpd.passwd.new" "$DIR/pureftpd.passwd"
  "$pw" mkdb "$DIR/pureftpd.pdb" -f "$DIR/pureftpd.passwd" >/dev/null
  echo "$USER_NAME" >"$DIR/user"
  echo "$PASSWORD" >"$DIR/password"
}

start() {
  [ "$(id -u)" = 0 ] || { echo "pure-ftpd needs root to run" >&2; exit 1; }
  mkdir -p "$DIR/root"
  chmod 755 "$DIR"
  need_package openssl openssl
  [ -x "$DIR/pkg/root/usr/sbin/pure-ftpd" ] || unpack
  write_users
  local port
  for _ in $(seq 1 10); do
    port=$((20000 + RANDOM % 9000))
    port_in_use "$port" && continue
    # -E: no anonymous login; -A: every user chrooted; -H: no name lookups.
    setsid "$DIR/pkg/root/usr/sbin/pure-ftpd" -S "127.0.0.1,$port" -4 -H -E -A \
      -p 33000:33999 -l "puredb:$DIR/pureftpd.pdb" -O "clf:$DIR/transfer.log" \
      </dev/null >>"$DIR/stdout.log" 2>&1 &
    keep_if_up "$!" "$port" && return 0
  done
  echo "pure-ftpd did not start; see $DIR/stdout.log" >&2
  exit 1
}

case $CMD in
  start) start ;;
  stop) stop_server ;;
  *) usage ;;
esac

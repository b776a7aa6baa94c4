#!/bin/bash
# A vsftpd on 127.0.0.1 for the FTP tests, with its config, content and log in one directory.
#   vsftpd.sh start DIR   creates DIR, starts the server detached, writes the port to DIR/port
#   vsftpd.sh stop DIR    stops the server started into DIR
# DIR/anon is the anonymous root; DIR/home the root of the local user whose name and password
# are in DIR/user and DIR/password (chrooted there, so "/" is DIR/home). RATE=bytes per second
# caps every transfer; JAIL=no lets the local user see the whole file system (Debian's default),
# DIR/home still being where a login starts. DIR/vsftpd.log holds every command the server received.
# vsftpd runs only as root: it changes roots and users for each session.
set -euo pipefail
. "$(dirname "$0")/common.sh"

usage() { echo "usage: [RATE=bytes/s] $0 start|stop DIR" >&2; exit 2; }
[ $# -eq 2 ] || usage
CMD=$1
DIR=$2
FTP_USER=morvexftp
FTP_PASSWORD=morvexpass
FTP_HOME=/var/lib/morvexftp

# The greeting carries a token of this start, so a port that another server holds never counts.
greets_with() {
  local port=$1 token=$2 line
  exec 3<>"/dev/tcp/127.0.0.1/$port" || return 1
  read -r -t 2 line <&3 || line=""
  exec 3<&- 3>&-
  [[ $line == *"$token"* ]]
}

wait_listening() {
  local pid=$1 port=$2 token=$3 i=0
  until port_in_use "$port" && greets_with "$port" "$token"; do
    alive "$pid" || return 1
    i=$((i + 1))
    [ $i -ge 200 ] && return 1
    sleep 0.05
  done
}

# The local user is a system account shared by every server started here; PAM wants its shell
# in /etc/shells and the name out of /etc/ftpusers. Its files come from local_root, but vsftpd
# enters its home first, so that has to exist.
ensure_user() {
  (
    flock 9
    mkdir -p "$FTP_HOME"
    if id "$FTP_USER" >/dev/null 2>&1; then
      [ "$(getent passwd "$FTP_USER" | cut -d: -f6)" = "$FTP_HOME" ] || usermod -d "$FTP_HOME" "$FTP_USER"
    else
      useradd -M -d "$FTP_HOME" -s /bin/bash "$FTP_USER"
    fi
    echo "$FTP_USER:$FTP_PASSWORD" | chpasswd
  ) 9>/tmp/morvex-vsftpd-user.lock
  if [ -f /etc/ftpusers ] && grep -qx "$FTP_USER" /etc/ftpusers; then
    sed -i "/^$FTP_USER\$/d" /etc/ftpusers
  fi
  # Anonymous sessions enter ~ftp before anon_root; vsftpd gives up when it is missing.
  local ftp_home
  ftp_home=$(getent passwd ftp | cut -d: -f6)
  [ -n "$ftp_home" ] && mkdir -p "$ftp_home"
}

write_content() {
  mkdir -p "$DIR/anon" "$DIR/home" "$DIR/empty"
  chmod 755 "$DIR" "$DIR/anon" "$DIR/home"
  printf 'hello world\n' >"$DIR/anon/hello.txt"
  printf 'private\n' >"$DIR/home/private.txt"
  echo "$FTP_USER" >"$DIR/user"
  echo "$FTP_PASSWORD" >"$DIR/password"
}

write_config() {
  local port=$1 token=$2 rate=${RATE:-0} jail=YES
  [ "${JAIL:-yes}" = no ] && jail=NO
  cat >"$DIR/vsftpd.conf" <<CONF
listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
listen_port=$port
background=NO
ftpd_banner=Morvex test server $token
anonymous_enable=YES
anon_root=$DIR/anon
no_anon_password=NO
anon_max_rate=$rate
local_enable=YES
local_root=$DIR/home
chroot_local_user=$jail
local_max_rate=$rate
write_enable=NO
ascii_download_enable=YES
pam_service_name=vsftpd
pasv_enable=YES
pasv_min_port=30000
pasv_max_port=31999
port_enable=YES
connect_from_port_20=NO
secure_chroot_dir=$DIR/empty
xferlog_enable=YES
xferlog_std_format=NO
log_ftp_protocol=YES
vsftpd_log_file=$DIR/vsftpd.log
use_localtime=YES
seccomp_sandbox=NO
CONF
}

start() {
  if [ "$(id -u)" != 0 ]; then
    echo "vsftpd needs root to run (it changes roots and users per session)" >&2
    exit 1
  fi
  # Debian's FTP servers conflict with each other: this replaces pure-ftpd or proftpd.
  need_package vsftpd vsftpd
  ensure_user
  mkdir -p "$DIR"
  write_content
  # Ports below the ephemeral range never collide with a client's local port; vsftpd tries
  # another passive port by itself when one is taken.
  local attempt port pid token
  for attempt in $(seq 1 10); do
    port=$((20000 + RANDOM % 9000))
    port_in_use "$port" && continue
    token="$$-$attempt-$RANDOM"
    write_config "$port" "$token"
    setsid vsftpd "$DIR/vsftpd.conf" </dev/null >>"$DIR/stdout.log" 2>&1 &
    pid=$!
    if wait_listening "$pid" "$port" "$token"; then
      echo "$pid" >"$DIR/server.pid"
      echo "$port" >"$DIR/port"
      return 0
    fi
    stop_pid "$pid"
  done
  echo "vsftpd did not start; see $DIR/stdout.log" >&2
  exit 1
}


case $CMD in
  start) start ;;
  stop) stop_server ;;
  *) usage ;;
esac

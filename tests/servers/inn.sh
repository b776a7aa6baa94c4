#!/bin/bash
# An INN 2 news server on 127.0.0.1 for the NNTP tests, with its config, spool and logs in one
# directory (INNCONF points every path of INN there).
#   inn.sh start DIR   creates DIR, starts the servers detached, writes their ports to DIR
#   inn.sh stop DIR    stops the servers started into DIR
# DIR/port: innd, readers need no login. DIR/auth_port: an nnrpd that answers 480 until
# AUTHINFO USER/PASS with the name and password in DIR/user and DIR/password. DIR/tls_port: the
# same nnrpd behind implicit TLS, its certificate for 127.0.0.1 signed by DIR/ca.pem.
# DIR/logins gets a line for each login on those two ports.
# Groups test.text, test.binaries, test.scan and test.empty exist from the start.
# innd binds its port as root, then runs as "news".
set -euo pipefail
. "$(dirname "$0")/common.sh"

usage() { echo "usage: $0 start|stop DIR" >&2; exit 2; }
[ $# -eq 2 ] || usage
CMD=$1
DIR=$2
BIN=/usr/lib/news/bin
NEWS_USER=tester
NEWS_PASSWORD=testpass

# inn2's postinst fails when `hostname --fqdn` has no dot; a domain in its inn.conf mends it.
# Several test programs may start INN at once: one of them installs.
install_inn() {
  [ -x "$BIN/innd" ] && dpkg-query -W -f='${Status}' inn2 2>/dev/null | grep -q 'ok installed' &&
    return 0
  if [ "$(id -u)" != 0 ]; then
    echo "inn2 is missing. Run as root:" >&2
    echo "  apt-get install -y --no-install-recommends inn2" >&2
    exit 1
  fi
  (
    flock 9
    export DEBIAN_FRONTEND=noninteractive
    if ! dpkg-query -W -f='${Status}' inn2 2>/dev/null | grep -q 'ok installed'; then
      apt-get install -y --no-install-recommends inn2 >/dev/null 2>&1 ||
        { apt-get update >/dev/null && apt-get install -y --no-install-recommends inn2 >/dev/null 2>&1; } ||
        true
      if [ -f /etc/news/inn.conf ] && ! grep -q '^domain:' /etc/news/inn.conf; then
        echo 'domain: test.invalid' >>/etc/news/inn.conf
      fi
      dpkg --configure -a >/dev/null
    fi
  ) 9>/tmp/morvex-inn-install.lock
  [ -x "$BIN/innd" ] || { echo "inn2 could not be installed" >&2; exit 1; }
}

write_config() {
  local port=$1
  mkdir -p "$DIR"/{etc,db,run,log,tmp,http,spool/{articles,overview,incoming,outgoing,archive}}
  rm -rf "$DIR/filter"
  cp -r /etc/news/filter "$DIR/filter"
  cat >"$DIR/etc/inn.conf" <<CONF
organization:   "Morvex test"
pathhost:       news.test.invalid
domain:         test.invalid
server:         127.0.0.1
bindaddress:    127.0.0.1
port:           $port
nnrpdpostport:  $port
runasuser:      news
runasgroup:     news
mta:            "/bin/true %s"
ovmethod:       tradindexed
hismethod:      hisv6
enableoverview: true
artcutoff:      0
maxartsize:     0
localmaxartsize: 0
doinnwatch:     false
tlscertfile:    $DIR/tls/server.pem
tlskeyfile:     $DIR/tls/server.key
pathnews:       /usr/lib/news
pathbin:        $BIN
pathcontrol:    $BIN/control
pathfilter:     $DIR/filter
pathetc:        $DIR/etc
pathdb:         $DIR/db
pathrun:        $DIR/run
pathlog:        $DIR/log
pathhttp:       $DIR/http
pathtmp:        $DIR/tmp
pathspool:      $DIR/spool
patharticles:   $DIR/spool/articles
pathoverview:   $DIR/spool/overview
pathincoming:   $DIR/spool/incoming
pathoutgoing:   $DIR/spool/outgoing
patharchive:    $DIR/spool/archive
CONF
  printf 'method tradspool {\n    newsgroups: *\n    class: 0\n}\n' >"$DIR/etc/storage.conf"
  printf 'ME:!*/!local::\n' >"$DIR/etc/newsfeeds"
  # No peers: every client of innd is a reader and goes straight to nnrpd.
  printf 'streaming: true\n' >"$DIR/etc/incoming.conf"
  cp /etc/news/expire.ctl "$DIR/etc/"
  : >"$DIR/etc/moderators"
  echo "$NEWS_USER:$(openssl passwd -1 "$NEWS_PASSWORD")" >"$DIR/etc/passwd.nntp"
  cat >"$DIR/etc/readers.conf" <<CONF
auth "local" {
    hosts: "127.0.0.1, localhost, ::1, stdin"
    default: "<local>"
}
access "local" {
    users: "<local>"
    newsgroups: "*"
    access: RPA
}
CONF
  # Every login on the login ports adds a line to DIR/logins: tests count connections by it.
  cat >"$DIR/etc/counted-ckpasswd" <<SCRIPT
#!/bin/sh
echo login >>"$DIR/logins"
exec $BIN/auth/passwd/ckpasswd "\$@"
SCRIPT
  chmod 755 "$DIR/etc/counted-ckpasswd"
  : >"$DIR/logins"
  cat >"$DIR/etc/readers-auth.conf" <<CONF
auth "passwd" {
    hosts: "127.0.0.1, localhost, ::1"
    auth: "$DIR/etc/counted-ckpasswd -f $DIR/etc/passwd.nntp"
}
access "authenticated" {
    users: "*"
    newsgroups: "*"
    access: RPA
}
CONF
  printf 'control 0000000000 0000000001 n\ncontrol.cancel 0000000000 0000000001 n\njunk 0000000000 0000000001 n\n' \
    >"$DIR/db/active"
  : >"$DIR/db/active.times"
  : >"$DIR/db/newsgroups"
  : >"$DIR/db/history"
  echo "$NEWS_USER" >"$DIR/user"
  echo "$NEWS_PASSWORD" >"$DIR/password"
  chown -R news:news "$DIR"
  chmod 600 "$DIR/tls/server.key"
  su -s /bin/sh news -c "$BIN/makedbz -i -o"
}

# A free port below the ephemeral range, none of those already taken by this start.
pick_port() {
  local port
  for _ in $(seq 1 50); do
    port=$((20000 + RANDOM % 9000))
    port_in_use "$port" && continue
    [[ " $* " == *" $port "* ]] && continue
    echo "$port"
    return 0
  done
  return 1
}

# The port answers with an NNTP greeting (over TLS: accepts connections), from the process given.
greets() {
  local pid=$1 port=$2 tls=${3:-} i=0 line
  until {
    if [ -n "$tls" ]; then
      port_in_use "$port"
    else
      line=$(timeout 2 bash -c "exec 3<>/dev/tcp/127.0.0.1/$port && head -1 <&3" 2>/dev/null) || line=""
      [[ $line == 20[01]* ]]
    fi
  }; do
    alive "$pid" || return 1
    i=$((i + 1))
    [ $i -ge 100 ] && return 1
    sleep 0.1
  done
}

start_nnrpd() {
  local port=$1 name=$2
  shift 2
  setsid "$BIN/nnrpd" -D -f -p "$port" -b 127.0.0.1 -c "$DIR/etc/readers-auth.conf" "$@" \
    </dev/null >>"$DIR/$name.log" 2>&1 &
  echo $! >"$DIR/$name.pid"
}

start() {
  install_inn
  need_package openssl openssl
  mkdir -p "$DIR"
  chmod 755 "$DIR"
  signed_certificate "$DIR/ca.pem" "$DIR/tls" IP:127.0.0.1
  export INNCONF=$DIR/etc/inn.conf
  local attempt port auth tls pid
  for attempt in $(seq 1 5); do
    port=$(pick_port) && auth=$(pick_port "$port") && tls=$(pick_port "$port" "$auth") || continue
    write_config "$port"
    # -d: in the foreground, errors on stdout (there may be no syslog).
    setsid "$BIN/innd" -d </dev/null >>"$DIR/innd.log" 2>&1 &
    pid=$!
    echo "$pid" >"$DIR/server.pid"
    if ! greets "$pid" "$port"; then
      stop
      continue
    fi
    start_nnrpd "$auth" nnrpd-auth
    start_nnrpd "$tls" nnrpd-tls -S
    if greets "$(cat "$DIR/nnrpd-auth.pid")" "$auth" && greets "$(cat "$DIR/nnrpd-tls.pid")" "$tls" tls; then
      for group in test.text test.binaries test.scan test.empty; do
        "$BIN/ctlinnd" -s newgroup "$group" y tester
      done
      echo "$port" >"$DIR/port"
      echo "$auth" >"$DIR/auth_port"
      echo "$tls" >"$DIR/tls_port"
      return 0
    fi
    stop
  done
  echo "INN did not start; see $DIR/innd.log" >&2
  exit 1
}

# innd ignores SIGTERM for minutes: ctlinnd asks it to end, SIGTERM only as the last resort.
stop() {
  local name pid i=0
  for name in nnrpd-auth nnrpd-tls; do
    [ -f "$DIR/$name.pid" ] && stop_pid "$(cat "$DIR/$name.pid")"
    rm -f "$DIR/$name.pid"
  done
  [ -f "$DIR/server.pid" ] || return 0
  pid=$(cat "$DIR/server.pid")
  INNCONF=$DIR/etc/inn.conf "$BIN/ctlinnd" -s -t 10 shutdown done 2>/dev/null || true
  while alive "$pid" && [ $i -lt 200 ]; do
    i=$((i + 1))
    sleep 0.05
  done
  stop_server
}

case $CMD in
  start) start ;;
  stop) stop ;;
  *) usage ;;
esac

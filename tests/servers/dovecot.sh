#!/bin/bash
# A Dovecot POP3 server on 127.0.0.1 for the mail tests, with its config, users, Maildirs and
# logs in one directory. POP3 on DIR/port, POP3 over implicit TLS on DIR/tls_port with a
# certificate for 127.0.0.1 signed by DIR/ca.pem.
#   dovecot.sh start DIR [noapop]   creates DIR, starts the server detached, writes the ports;
#                                   noapop: without APOP (the greeting has no time stamp)
#   dovecot.sh stop DIR             stops the server started into DIR
# Users (passwords in the clear, which APOP needs): alice/alice-pw, bob/bob-pw, carol/carol-pw.
# A mail for USER is a file in DIR/mail/USER/new owned by 65534 (mail processes refuse root).
set -euo pipefail
. "$(dirname "$0")/common.sh"

usage() { echo "usage: $0 start DIR [noapop] | stop DIR" >&2; exit 2; }
[ $# -ge 2 ] || usage
CMD=$1
DIR=$2
APOP=${3:-apop}
USERS="alice bob carol"

# A port nobody listens on, below the ephemeral range.
free_port() {
  local port
  for _ in $(seq 1 50); do
    port=$((20000 + RANDOM % 9000))
    port_in_use "$port" || { echo "$port"; return 0; }
  done
  return 1
}

write_config() {
  local port=$1 tls_port=$2 mechanisms="plain login apop"
  [ "$APOP" = noapop ] && mechanisms="plain login"
  : >"$DIR/users"
  for user in $USERS; do
    echo "$user:{PLAIN}$user-pw:65534:65534::$DIR/home/$user" >>"$DIR/users"
    mkdir -p "$DIR/mail/$user/"{new,cur,tmp}
  done
  chown -R 65534:65534 "$DIR/mail"
  # Each failed login would delay the next one by seconds: the penalty is off (auth_failure_delay
  # and the anvil-auth-penalty socket nobody may open).
  cat >"$DIR/dovecot.conf" <<CONF
base_dir = $DIR/run
state_dir = $DIR/state
instance_name = morvex-dovecot-$port
protocols = pop3
listen = 127.0.0.1
ssl = yes
ssl_cert = <$DIR/tls/server.pem
ssl_key = <$DIR/tls/server.key
disable_plaintext_auth = no
auth_mechanisms = $mechanisms
auth_failure_delay = 0
log_path = $DIR/dovecot.log
first_valid_uid = 1000
mail_location = maildir:$DIR/mail/%u
pop3_uidl_format = %08Xu%08Xv
passdb {
  driver = passwd-file
  args = username_format=%u $DIR/users
}
userdb {
  driver = passwd-file
  args = username_format=%u $DIR/users
}
service pop3-login {
  inet_listener pop3 {
    address = 127.0.0.1
    port = $port
  }
  inet_listener pop3s {
    address = 127.0.0.1
    port = $tls_port
    ssl = yes
  }
}
service anvil {
  unix_listener anvil-auth-penalty {
    mode = 0
  }
}
CONF
}

# The port answers with a POP3 greeting, from the process given.
greets() {
  local pid=$1 port=$2 i=0 line
  until {
    line=$(timeout 2 bash -c "exec 3<>/dev/tcp/127.0.0.1/$port && head -1 <&3" 2>/dev/null) || line=""
    [[ $line == "+OK"* ]]
  }; do
    alive "$pid" || return 1
    i=$((i + 1))
    [ $i -ge 100 ] && return 1
    sleep 0.1
  done
}

start() {
  need_package dovecot dovecot-pop3d
  need_package openssl openssl
  mkdir -p "$DIR/run" "$DIR/state"
  # The login and mail processes run unprivileged and must reach their files.
  chmod 755 "$DIR"
  signed_certificate "$DIR/ca.pem" "$DIR/tls" IP:127.0.0.1
  local port tls_port pid
  for _ in $(seq 1 5); do
    port=$(free_port) && tls_port=$(free_port) || continue
    [ "$port" = "$tls_port" ] && continue
    write_config "$port" "$tls_port"
    setsid dovecot -F -c "$DIR/dovecot.conf" </dev/null >>"$DIR/server.log" 2>&1 &
    pid=$!
    echo "$pid" >"$DIR/server.pid"
    if greets "$pid" "$port" && port_in_use "$tls_port"; then
      echo "$port" >"$DIR/port"
      echo "$tls_port" >"$DIR/tls_port"
      return 0
    fi
    stop_server
  done
  echo "Dovecot did not start; see $DIR/dovecot.log and $DIR/server.log" >&2
  exit 1
}

case $CMD in
  start) start ;;
  stop) stop_server ;;
  *) usage ;;
esac

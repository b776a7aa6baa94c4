# Helpers of the test server scripts (source it). Each server runs detached in its own
# process group (setsid), with its pid in $DIR/server.pid.

# kill -0 also succeeds for a zombie that nobody reaps yet; a zombie counts as stopped.
alive() {
  kill -0 "$1" 2>/dev/null || return 1
  local state
  state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 1
  [ "$state" != Z ]
}

# SIGTERM to the server and its children (its process group), up to 10 s for a graceful end,
# then SIGKILL.
stop_pid() {
  local pid=$1 i=0
  kill -TERM -- "-$pid" 2>/dev/null || kill -TERM "$pid" 2>/dev/null || return 0
  while alive "$pid"; do
    i=$((i + 1))
    if [ $i -ge 200 ]; then kill -KILL -- "-$pid" 2>/dev/null || kill -KILL "$pid" 2>/dev/null; break; fi
    sleep 0.05
  done
}

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# keep_if_up PID PORT: waits up to 5 s for the server just started as PID to listen on PORT,
# then records both in $DIR/server.pid and $DIR/port; a server that does not come up is stopped
# and the call fails.
keep_if_up() {
  local pid=$1 port=$2
  for _ in $(seq 1 100); do
    port_in_use "$port" && break
    alive "$pid" || break
    sleep 0.05
  done
  if alive "$pid" && port_in_use "$port"; then
    echo "$pid" >"$DIR/server.pid"
    echo "$port" >"$DIR/port"
    return 0
  fi
  stop_pid "$pid"
  return 1
}

# need_package COMMAND PACKAGE: installs the Debian package when the command is missing
# (as root; otherwise prints the apt-get line and fails).
need_package() {
  command -v "$1" >/dev/null && return 0
  if [ "$(id -u)" != 0 ]; then
    echo "$1 is missing. Run as root:" >&2
    echo "  apt-get install -y --no-install-recommends $2" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y --no-install-recommends "$2" >/dev/null ||
    { apt-get update >/dev/null && apt-get install -y --no-install-recommends "$2" >/dev/null; }
}

stop_server() {
  [ -f "$DIR/server.pid" ] || return 0
  stop_pid "$(cat "$DIR/server.pid")"
  rm -f "$DIR/server.pid"
}

# signed_certificate CA_PEM TLS_DIR SAN: a throw-away CA (CA_PEM, its key in TLS_DIR) and a
# server certificate it signed for SAN (TLS_DIR/server.pem, .key). EC keys: quick to make.
signed_certificate() {
  local ca=$1 tls=$2 san=$3
  mkdir -p "$tls"
  printf 'subjectAltName=%s\n' "$san" >"$tls/san.ext"
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
    -subj /CN=Morvex-Test-CA -keyout "$tls/ca.key" -out "$ca" 2>/dev/null
  openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
    -subj /CN=127.0.0.1 -keyout "$tls/server.key" -out "$tls/server.csr" 2>/dev/null
  openssl x509 -req -in "$tls/server.csr" -CA "$ca" -CAkey "$tls/ca.key" \
    -CAcreateserial -days 2 -extfile "$tls/san.ext" -out "$tls/server.pem" 2>/dev/null
}

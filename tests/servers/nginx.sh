#!/bin/bash
# An nginx on 127.0.0.1 for the HTTP tests, with its config, content and logs in one directory.
# The same content is also served over TLS, with a certificate from a throw-away CA (DIR/ca.pem,
# for 127.0.0.1, 127.0.0.2 and localhost), and over TLS with a self-signed certificate. Every
# server also answers on 127.0.0.2, a second host for cross-host cases.
#   nginx.sh start DIR   creates DIR, starts the server detached, writes the ports to DIR/port
#                        (http), DIR/tls_port (https) and DIR/self_signed_port (https)
#   nginx.sh stop DIR    stops the server started into DIR
set -euo pipefail
. "$(dirname "$0")/common.sh"

usage() { echo "usage: $0 start|stop DIR" >&2; exit 2; }
[ $# -eq 2 ] || usage
CMD=$1
DIR=$2

# nginx writes its pid file only after it has bound its port, so a server that lost the port to
# another one never counts as started, even though the port answers.
wait_listening() {
  local pid=$1 port=$2 i=0
  while [ "$(cat "$DIR/nginx.pid" 2>/dev/null)" != "$pid" ] || ! port_in_use "$port"; do
    alive "$pid" || return 1
    i=$((i + 1))
    [ $i -ge 200 ] && return 1
    sleep 0.05
  done
}

write_content() {
  local www=$DIR/www
  mkdir -p "$www/files" "$www/secret" "$DIR/logs" "$DIR/tmp"
  head -c 1048576 /dev/urandom >"$www/files/big.bin"
  printf 'hello world\n' >"$www/files/hello.txt"
  printf '<html><body>%s</body></html>\n' "$(seq 1 2000 | tr '\n' ' ')" >"$www/files/page.html"
  printf 'top secret\n' >"$www/secret/s.txt"
  printf 'user:{PLAIN}secret\n' >"$DIR/htpasswd"
}

# A CA, a server certificate it signed, and a self-signed one: EC keys, quick to make.
write_certificates() {
  local tls=$DIR/tls
  signed_certificate "$DIR/ca.pem" "$tls" "IP:127.0.0.1,IP:127.0.0.2,DNS:localhost"
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
    -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 \
    -keyout "$tls/self.key" -out "$tls/self.pem" 2>/dev/null
}

write_config() {
  local port=$1 tls_port=$2 self_port=$3 user_line=""
  cat >"$DIR/locations.conf" <<CONF
root $DIR/www;
location /files/ { autoindex on; }
location /slow/ { alias $DIR/www/files/; limit_rate 200k; limit_rate_after 0; }
location /secret/ { auth_basic "tests"; auth_basic_user_file $DIR/htpasswd; }
location = /redirect301 { absolute_redirect off; return 301 /files/hello.txt; }
location = /redirect302 { return 302 http://127.0.0.1:$port/files/big.bin; }
location = /redirectftp { return 302 ftp://127.0.0.1:1/x.bin; }
location = /loop { return 302 /loop; }
location = /files/rsite/moved.html { absolute_redirect off; return 301 /files/rsite/target.html; }
location ~ ^/files/rsite/many[0-9]+\.html$ { absolute_redirect off; return 302 /files/rsite/target.html; }
location = /files/rsite/self.html { absolute_redirect off; return 302 /files/rsite/self.html; }
location = /files/xsite/go { absolute_redirect off; return 302 /files/xsite/target.html; }
location /files/xsite/dl/ { add_header Content-Disposition 'attachment; filename=report.pdf'; }
location = /redirectgopher { return 302 gopher://127.0.0.1:1/x.bin; }
location = /headless302 {
  if (\$request_method = HEAD) { return 405; }
  return 302 http://127.0.0.1:$port/files/hello.txt;
}
location = /setcookie {
  add_header Set-Cookie "sid=abc123; Path=/" always;
  return 200 "cookie set\n";
}
location /files/csite/ { add_header Set-Cookie "sid=abc123; Path=/" always; }
location /needcookie/ {
  alias $DIR/www/files/;
  if (\$cookie_sid != "abc123") { return 403; }
}
# The SSI filter drops Content-Length, so the body goes out chunked.
location /chunked/ { alias $DIR/www/files/; ssi on; ssi_types *; }
location /slowchunked/ { alias $DIR/www/files/; ssi on; ssi_types *; limit_rate 400k; limit_rate_after 0; }
location /norange/ { alias $DIR/www/files/; max_ranges 0; }
location = /empty { return 204; }
location = /unavailable { return 503; }
location = /status/403 { return 403; }
location = /status/503 { return 503; }
location = /status/429 { add_header Retry-After 1 always; return 429; }
location /named/ { alias $DIR/www/files/; add_header Content-Disposition 'attachment; filename="suggested name.txt"'; }
location /named-utf8/ { alias $DIR/www/files/; add_header Content-Disposition "attachment; filename*=UTF-8''%E6%8A%A5%E5%91%8A.pdf"; }
location = /redirect-to-https { return 302 https://127.0.0.1:$tls_port/files/big.bin; }
location = /redirect-to-http { return 302 http://127.0.0.1:$port/files/hello.txt; }
location = /redirect-other-host { return 302 http://127.0.0.2:$port/secret/s.txt; }
location = /redirect-same-host { return 302 http://127.0.0.1:$port/secret/s.txt; }
CONF
  # Workers drop to an unprivileged user by default and could not read a 0700 temp dir.
  [ "$(id -u)" = 0 ] && user_line="user root;"
  cat >"$DIR/nginx.conf" <<CONF
$user_line
worker_processes 1;
pid $DIR/nginx.pid;
error_log $DIR/logs/error.log info;
events { worker_connections 256; }
http {
  include /etc/nginx/mime.types;
  default_type application/octet-stream;
  log_format tests '\$remote_addr conn=\$connection "\$request" \$status \$body_bytes_sent range="\$http_range" host=\$server_addr:\$server_port auth="\$http_authorization"';
  access_log $DIR/access.log tests;
  client_body_temp_path $DIR/tmp/body;
  proxy_temp_path $DIR/tmp/proxy;
  fastcgi_temp_path $DIR/tmp/fastcgi;
  uwsgi_temp_path $DIR/tmp/uwsgi;
  scgi_temp_path $DIR/tmp/scgi;
  sendfile on;
  server {
    listen 127.0.0.1:$port;
    listen 127.0.0.2:$port;
    include $DIR/locations.conf;
  }
  server {
    listen 127.0.0.1:$tls_port ssl;
    listen 127.0.0.2:$tls_port ssl;
    ssl_protocols TLSv1.2 TLSv1.3;
    ssl_certificate $DIR/tls/server.pem;
    ssl_certificate_key $DIR/tls/server.key;
    include $DIR/locations.conf;
  }
  server {
    listen 127.0.0.1:$self_port ssl;
    ssl_protocols TLSv1.2 TLSv1.3;
    ssl_certificate $DIR/tls/self.pem;
    ssl_certificate_key $DIR/tls/self.key;
    include $DIR/locations.conf;
  }
}
CONF
}

start() {
  need_package nginx nginx
  need_package openssl openssl
  mkdir -p "$DIR"
  chmod 755 "$DIR"
  write_content
  write_certificates
  # A port below the ephemeral range never collides with a client's local port; when random
  # ones keep failing, the kernel picks one.
  local attempt port pid
  for attempt in $(seq 1 10); do
    if [ "$attempt" -lt 10 ] || ! command -v python3 >/dev/null; then
      port=$((20000 + RANDOM % 12000))
      port_in_use "$port" || port_in_use $((port + 1)) || port_in_use $((port + 2)) && continue
    else
      port=$(python3 -c 'import socket;s=socket.socket();s.bind(("127.0.0.1",0));print(s.getsockname()[1])')
    fi
    write_config "$port" $((port + 1)) $((port + 2))
    rm -f "$DIR/nginx.pid"
    setsid nginx -p "$DIR" -c "$DIR/nginx.conf" -e "$DIR/logs/error.log" -g 'daemon off;' \
      </dev/null >>"$DIR/logs/stdout.log" 2>&1 &
    pid=$!
    if wait_listening "$pid" "$port"; then
      echo "$pid" >"$DIR/server.pid"
      echo $((port + 1)) >"$DIR/tls_port"
      echo $((port + 2)) >"$DIR/self_signed_port"
      echo "$port" >"$DIR/port"
      return 0
    fi
    stop_pid "$pid"
  done
  echo "nginx did not start; see $DIR/logs/error.log" >&2
  exit 1
}


case $CMD in
  start) start ;;
  stop) stop_server ;;
  *) usage ;;
esac

#!/usr/bin/env bash
# A throw-away PostgreSQL instance on loopback for the server's tests and benchmark.
#   pg-scratch.sh start DIR   initialise and start one; DIR receives `uri` (a connection URI without the
#                             password), `pgpass` (the password, for PGPASSFILE) and what `stop` needs
#   pg-scratch.sh stop DIR    stop it and remove its data
# PostgreSQL refuses to run as root, so as root the instance runs as the `postgres` user that Debian's
# package creates. The password is made at random for each instance and only kept in files of mode 600.
set -euo pipefail
cmd=${1:-}
dir=${2:-}
[ -n "$cmd" ] && [ -n "$dir" ] || { echo "usage: $0 start|stop DIR" >&2; exit 64; }

bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$bin/initdb" ] || { echo "pg-scratch: PostgreSQL's server programs are not installed (Debian package postgresql)" >&2; exit 1; }

as_owner=()
owner=$(id -un)
if [ "$(id -u)" -eq 0 ]; then
  owner=postgres
  id "$owner" >/dev/null 2>&1 || { echo "pg-scratch: no 'postgres' user to run PostgreSQL as" >&2; exit 1; }
  as_owner=(runuser -u "$owner" --)
fi

stop() {
  [ -f "$dir/datadir" ] || return 0
  local data
  data=$(cat "$dir/datadir")
  if [ -d "$data/db" ]; then
    "${as_owner[@]}" "$bin/pg_ctl" -D "$data/db" -m fast -w -t 30 stop >/dev/null 2>&1 || true
  fi
  case "$data" in /tmp/zephlan-pg.*) rm -rf -- "$data" ;; esac
  rm -f -- "$dir/datadir" "$dir/uri" "$dir/pgpass" "$dir/port"
}

case "$cmd" in
  stop)
    stop
    ;;
  start)
    mkdir -p "$dir"
    stop  # a previous run's instance, if it was left behind
    # The data lives under /tmp, which the postgres user can always reach (the build tree may not be).
    data=$(mktemp -d /tmp/zephlan-pg.XXXXXX)
    echo "$data" >"$dir/datadir"
    chmod 700 "$data"
    [ "$owner" = "$(id -un)" ] || chown "$owner": "$data"
    password=$(head -c 32 /dev/urandom | od -An -tx1 | tr -d ' \n')
    umask 077
    printf '%s\n' "$password" >"$data/pw"
    [ "$owner" = "$(id -un)" ] || chown "$owner": "$data/pw"
    "${as_owner[@]}" "$bin/initdb" -D "$data/db" -U zephlan --pwfile="$data/pw" -A scram-sha-256 -E UTF8 \
      --no-sync >"$data/initdb.log" 2>&1 || { cat "$data/initdb.log" >&2; exit 1; }
    rm -f "$data/pw"
    started=
    for _ in 1 2 3 4 5 6 7 8; do
      port=$((20000 + RANDOM % 30000))
      if "${as_owner[@]}" "$bin/pg_ctl" -D "$data/db" -w -t 30 -l "$data/db/server.log" \
        -o "-c listen_addresses=127.0.0.1 -p $port -c unix_socket_directories=$data -c max_connections=200" \
        start >/dev/null 2>&1; then
        started=1
        break
      fi
    done
    [ -n "$started" ] || { cat "$data/db/server.log" >&2; echo "pg-scratch: PostgreSQL did not start" >&2; exit 1; }
    printf '127.0.0.1:%s:*:zephlan:%s\n' "$port" "$password" >"$dir/pgpass"
    echo "$port" >"$dir/port"
    PGPASSFILE="$dir/pgpass" "$bin/createdb" -h 127.0.0.1 -p "$port" -U zephlan zephlan
    echo "postgresql://zephlan@127.0.0.1:$port/zephlan" >"$dir/uri"
    echo "pg-scratch: PostgreSQL on 127.0.0.1:$port (data in $data)"
    ;;
  *)
    echo "usage: $0 start|stop DIR" >&2
    exit 64
    ;;
esac

#!/usr/bin/env bash
# A throw-away PostgreSQL cluster for the tests: `start DIR` makes a cluster in the empty
# folder DIR (a temporary one, e.g. from mktemp -d), listening on a free port of 127.0.0.1
# only, with a database and a role of its own (the database with PostGIS, and a second one,
# dira_test_bez_postgis, without it), and prints the libpq conninfo that reaches
# it; the role dira_geodeta, with the same password, stands for a surveyor, who owns none of
# the projects' tables and works in them by the rights their owner grants; `stop DIR` stops it
# and removes DIR. With DIRA_PG_TRWALY=1 the cluster keeps PostgreSQL's durability (fsync and
# synchronous commits on), as the benches want it. Nothing waits without a time limit, and a start
# that fails leaves no server running. Run as root (CI), the cluster belongs to the
# `postgres` system user, since the server refuses to run as root.
set -euo pipefail

usage() { echo "usage: $0 start|stop DIR" >&2; exit 2; }
[ $# -eq 2 ] || usage
cmd=$1
dir=$2
[ -n "$dir" ] || usage

bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

stop_server() {
  [ -f "$dir/data/postmaster.pid" ] || return 0
  as_owner timeout 30 "$bin/pg_ctl" stop -D "$dir/data" -m fast -t 20 >/dev/null 2>&1 && return 0
  # pg_ctl gave up: the postmaster's pid is the first line of its pid file.
  local pid
  pid=$(head -n 1 "$dir/data/postmaster.pid" 2>/dev/null || true)
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  fi
}

case "$cmd" in
  start)
    # initdb's children write to /dev/null as the cluster's owner; where it is no device (some
    # containers), a device of our own is bound over it for this script and its server only.
    if [ ! -c /dev/null ] && [ "$(id -u)" -eq 0 ] && [ -z "${DIRA_PG_NULL:-}" ]; then
      rm -rf "$dir.null" && mkdir -p "$dir.null" && mknod -m 666 "$dir.null/null" c 1 3 &&
        exec unshare -m -- bash -c 'mount --bind "$0" /dev/null && DIRA_PG_NULL=1 exec "$1" start "$2"' \
          "$dir.null/null" "$0" "$dir"
    fi
    if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
      echo "pg-testowy: no PostgreSQL server installed (deps/apt.txt: postgresql)" >&2
      exit 1
    fi
    if [ "$(id -u)" -eq 0 ] && ! id postgres >/dev/null 2>&1; then
      echo "pg-testowy: running as root, but there is no postgres system user" >&2
      exit 1
    fi
    mkdir -p "$dir"
    [ -z "$(ls -A "$dir")" ] || { echo "pg-testowy: $dir is not empty" >&2; exit 1; }
    [ "$(id -u)" -eq 0 ] && chown postgres: "$dir"
    chmod 700 "$dir"
    trap 'stop_server' ERR
    port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    password=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
    printf '%s\n' "$password" > "$dir/pw"
    [ "$(id -u)" -eq 0 ] && chown postgres: "$dir/pw"
    # The socket is trusted for the set-up below; TCP needs the role's password.
    as_owner timeout 120 "$bin/initdb" -D "$dir/data" -U dira_admin -E UTF8 --locale=C.UTF-8 \
      --auth-local=trust --auth-host=scram-sha-256 </dev/null >"$dir/initdb.log" 2>&1 ||
      { echo "pg-testowy: initdb failed:" >&2; tail -n 20 "$dir/initdb.log" >&2; exit 1; }
    mkdir -p "$dir/sock"
    [ "$(id -u)" -eq 0 ] && chown postgres: "$dir/sock"
    # A test cluster trades durability for speed; its data is thrown away anyway. A bench's
    # (DIRA_PG_TRWALY=1) syncs as an office's server does, so that it favours neither side.
    durability="-c fsync=off -c synchronous_commit=off -c full_page_writes=off"
    [ "${DIRA_PG_TRWALY:-}" = 1 ] && durability=""
    as_owner timeout 60 "$bin/pg_ctl" start -D "$dir/data" -w -t 30 -l "$dir/server.log" \
      -o "-c listen_addresses=127.0.0.1 -p $port -k $dir/sock $durability" \
      </dev/null >/dev/null 2>&1 ||
      { echo "pg-testowy: the server did not start:" >&2; tail -n 20 "$dir/server.log" >&2 || true; false; }
    as_owner timeout 30 "$bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$dir/sock" -p "$port" -U dira_admin -d postgres \
      -c "CREATE ROLE dira_test LOGIN CREATEROLE PASSWORD '$password'" \
      -c "CREATE ROLE dira_geodeta LOGIN PASSWORD '$password'" \
      -c "CREATE DATABASE dira_test OWNER dira_test" -c "CREATE DATABASE dira_test_bez_postgis OWNER dira_test" \
      </dev/null >/dev/null ||
      { echo "pg-testowy: the test role and database could not be made" >&2; false; }
    # PostGIS is no trusted extension: the cluster's superuser adds it, to the test database only
    # (the other one stands for an office server without it).
    as_owner timeout 60 "$bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$dir/sock" -p "$port" -U dira_admin -d dira_test \
      -c "CREATE EXTENSION IF NOT EXISTS postgis" </dev/null >/dev/null ||
      { echo "pg-testowy: PostGIS could not be added (deps/apt.txt: postgresql-15-postgis-3)" >&2; false; }
    trap - ERR
    echo "host=127.0.0.1 port=$port dbname=dira_test user=dira_test password=$password connect_timeout=10"
    ;;
  stop)
    [ -d "$dir" ] || { rm -rf "$dir.null"; exit 0; }
    [ -n "$bin" ] && stop_server
    rm -rf "$dir" "$dir.null"
    ;;
  *) usage ;;
esac

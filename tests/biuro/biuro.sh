#!/usr/bin/env bash
# An office set up on a fresh cluster as the README's "Serving projects to an office" says, word
# for word: its commands, settings and files are the README's own code blocks, read from it,
# with only the server's name and port put in for the cluster's (serwer.biuro -> localhost, a
# free port for 5432). admin makes the project from the office's local one; jan opens it with
# the README's serwer.ini and ~/.pgpass, imports a GML file and edits a parcel (the program's
# own code: app_tests' Biuro steps); ogrinfo reads it as jan over TLS checked against the
# office's CA; a role the project was not made for reads nothing. The surveyor's program signs
# in to its account server before it opens the project; that sign-in is not part of this.
#   biuro.sh SOURCE_DIR DIRAK5_SERVER APP_TESTS
# Exit code 77 (a skip) when no cluster can be started.
set -euo pipefail

zrodla=$1
serwer=$2
testy=$3
tmp=$(mktemp -d /tmp/dira-biuro.XXXXXX)
pg=$tmp/pg
chmod 755 "$tmp"
sprzatnij() { "$zrodla/tools/pg-testowy.sh" stop "$pg" >/dev/null 2>&1 || true; rm -rf "$tmp"; }
trap sprzatnij EXIT
blad() { echo "biuro: $*" >&2; exit 1; }

conn=$("$zrodla/tools/pg-testowy.sh" start "$pg" </dev/null) || { echo "biuro: no PostgreSQL cluster, skipped"; exit 77; }
port=$(sed -E 's/.*port=([0-9]+).*/\1/' <<<"$conn")
superuser() { psql -X -q -v ON_ERROR_STOP=1 -h "$pg/sock" -p "$port" -U dira_admin -d postgres "$@" </dev/null; }

# The README's code blocks of the section, one file each (bloki/1 ...), with the cluster's name
# and port for the office's.
mkdir -p "$tmp/bloki"
python3 "$zrodla/tests/biuro/bloki_readme.py" "$zrodla/README.md" "$tmp/bloki" "$port" >/dev/null
blok() { cat "$tmp/bloki/$1"; }
[ -f "$tmp/bloki/8" ] || blad "the README's section has fewer code blocks than the set-up's eight"

# 1. The database, PostGIS and the roles, as the cluster's superuser; a role without grants too.
superuser -f "$tmp/bloki/1"
superuser -c "CREATE ROLE obcy LOGIN PASSWORD 'haslo-obcego'"
# TLS with a certificate for the server's name, signed by the office's CA; the README's
# postgresql.conf lines and pg_hba.conf (the superuser keeps the local socket).
mkdir -p "$tmp/ca"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Biuro CA" -keyout "$tmp/ca/ca.key" \
  -out "$tmp/ca/biuro-ca.pem" >/dev/null 2>&1 || blad "openssl could not make the CA"
openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" -keyout "$pg/data/serwer.key" -out "$tmp/ca/serwer.csr" \
  >/dev/null 2>&1 || blad "openssl could not make the server's key"
printf 'subjectAltName=DNS:localhost\n' >"$tmp/ca/ext"
openssl x509 -req -in "$tmp/ca/serwer.csr" -CA "$tmp/ca/biuro-ca.pem" -CAkey "$tmp/ca/ca.key" -CAcreateserial \
  -days 2 -extfile "$tmp/ca/ext" -out "$pg/data/serwer.crt" >/dev/null 2>&1 || blad "openssl could not sign"
chmod 600 "$pg/data/serwer.key"
[ "$(id -u)" -eq 0 ] && chown postgres: "$pg/data/serwer.key" "$pg/data/serwer.crt"
blok 2 >>"$pg/data/postgresql.conf"
{ echo "local all all trust"; blok 3; } >"$pg/data/pg_hba.conf"
superuser -c "SELECT pg_reload_conf()" >/dev/null
for _ in $(seq 300); do
  superuser -tA -c "SHOW ssl" | grep -qx on && break
  sleep 0.1
done
superuser -tA -c "SHOW ssl" | grep -qx on || blad "the server did not turn TLS on"

# 2. admin's password in his ~/.pgpass, and the project made from the office's local one.
biuro=$tmp/biuro
mkdir -p "$biuro/admin" "$biuro/jan" "$biuro/program"
blok 4 >"$biuro/admin/.pgpass"
chmod 600 "$biuro/admin/.pgpass"
DIRA_BIURO=$biuro "$testy" --gtest_filter=Biuro.ProjektLokalny >"$tmp/lokalny.log" 2>&1 ||
  { cat "$tmp/lokalny.log" >&2; blad "the office's local project could not be made"; }
cp "$tmp/ca/biuro-ca.pem" "$biuro/biuro-ca.pem"
(cd "$biuro" && HOME=$biuro/admin PATH="$(dirname "$serwer"):$PATH" bash -euo pipefail "$tmp/bloki/5") ||
  blad "--nowy-projekt as the README gives it failed"

# 3. and 4. jan's computer: serwer.ini and the CA beside the program, his password in ~/.pgpass;
# he opens the project, imports a file and edits a parcel.
blok 6 >"$biuro/program/serwer.ini"
cp "$tmp/ca/biuro-ca.pem" "$biuro/program/biuro-ca.pem"
blok 7 >"$biuro/jan/.pgpass"
chmod 600 "$biuro/jan/.pgpass"
HOME=$biuro/jan DIRA_BIURO=$biuro DIRA_BIURO_GML=$zrodla/../shared/data/gml/egib2015-parcels/221101_1.0001.733.gml \
  PGPASSFILE=$biuro/jan/.pgpass \
  "$testy" --gtest_filter=Biuro.JanImportujeIEdytuje >"$tmp/jan.log" 2>&1 ||
  { cat "$tmp/jan.log" >&2; blad "jan's import and edit in the served project failed"; }

# The other GIS programs: ogrinfo as the README gives it, as jan, each class with its count,
# a parcel layer of one known type with its key; the edited remark read live.
lista=$(cd "$biuro/program" && HOME=$biuro/jan PGPASSFILE=$biuro/jan/.pgpass bash -euo pipefail "$tmp/bloki/8" 2>&1) ||
  { echo "$lista" >&2; blad "ogrinfo as the README gives it failed"; }
warstwa() { awk -v n="Layer name: $1" '$0 == n { p = 1; print; next } /^Layer name: / { p = 0 } p' <<<"$lista"; }
while read -r klasa ile; do
  [ "$klasa" = zmiana ] && continue
  warstwa "$klasa" | grep -qx "Feature Count: $ile" || blad "ogrinfo does not list $klasa with $ile objects"
done <"$biuro/klasy.txt"
warstwa "EGB_DzialkaEwidencyjna" | grep -qx "Geometry: Multi Surface" || blad "the parcels' geometry type is not told"
warstwa "EGB_DzialkaEwidencyjna" | grep -qx "FID Column = ogc_fid" || blad "the parcels' key is not told"
zmieniona=$(sed -n 's/^zmiana //p' "$biuro/klasy.txt")
uwaga=$(HOME=$biuro/jan PGPASSFILE=$biuro/jan/.pgpass psql -X -tA \
  "host=localhost port=$port dbname=dirak5 user=jan sslmode=verify-full sslrootcert=$biuro/biuro-ca.pem" \
  -c "SELECT atrybuty FROM gmina_x.\"EGB_DzialkaEwidencyjna\" WHERE ogc_fid = $zmieniona" </dev/null)
grep -q "zmiana od Jana" <<<"$uwaga" || blad "the parcel's edit is not what other programs read: $uwaga"

# A role the project was not made for reads nothing of it.
if PGPASSWORD=haslo-obcego psql -X -tA "host=localhost port=$port dbname=dirak5 user=obcy sslmode=require" \
     -c 'SELECT count(*) FROM gmina_x."Obj"' </dev/null >/dev/null 2>&1; then
  blad "a role without the project's grants read its objects"
fi
echo "biuro: the README's office set-up works"

#!/usr/bin/env bash
# CI's run of the packages `make deb` made, as an office installs them but without installing:
#   tools/proba_pakietow.sh DEB_FOLDER BUILD_FOLDER
# Both packages are unpacked into a temporary root (dpkg-deb -x), which must hold every file a
# `cmake --install` of the build puts under /usr and /etc. From there dirak5-server
# --help; then the unpacked server serves a fresh account file, the first password of Admin is
# changed and a "zapamiętaj mnie" token issued (what the login dialog does), the unpacked
# program's settings (its etc/dirak5/dirak5.ini) are pointed at that server, and the unpacked
# dirak5 imports the county file in a batch run signed in with the token and writes the
# register tables. The programs see only what the packages hold: a file they miss fails here.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
deb=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
gml=$src/../shared/data/gml/county-2015/poprawiony.gml
certyfikat=$src/tests/data/server/test_cert.pem
klucz=$src/tests/data/server/test_key.pem
tmp=$(mktemp -d /tmp/dira-pakiety.XXXXXX)
serwer=
sprzatanie() {
  if [ -n "$serwer" ]; then kill "$serwer" 2>/dev/null || true; wait "$serwer" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap sprzatanie EXIT

root=$tmp/root
for p in "$deb"/dirak5_*.deb "$deb"/dirak5-server_*.deb; do dpkg-deb -x "$p" "$root"; done

# The packages hold what the install rules install (and, of their own, the Debian documents,
# the service and the server's settings).
cmake --install "$build" --prefix "$tmp/instalacja/usr" >/dev/null
pliki() { (cd "$1" && find . -type f -o -type l | sort); }
diff <(pliki "$tmp/instalacja") \
     <(pliki "$root" | grep -v -e '^\./usr/share/doc/' -e '^\./lib/systemd/' -e '^\./etc/dirak5-server/') \
  || { echo "Pakiety i cmake --install różnią się plikami (wyżej: < tylko w instalacji, > tylko w pakietach)"; exit 1; }
echo "Pliki pakietów: $(pliki "$root" | wc -l), te same co cmake --install"

"$root/usr/bin/dirak5-server" --help >"$tmp/pomoc.txt"
grep -q -- "--nowy-projekt" "$tmp/pomoc.txt"
echo "dirak5-server --help: OK"

# The unpacked server on a free port of this machine, with the tests' certificate.
haslo=pierwsze-$RANDOM$RANDOM
echo "$haslo" | "$root/usr/bin/dirak5-server" --hash >"$tmp/haslo_domyslne"
printf '[Serwer]\nadres=127.0.0.1\nport=0\nbaza=%s\ncert=%s\nklucz=%s\n[Konta]\nhaslo_domyslne_plik=haslo_domyslne\n' \
  "$tmp/konta.db" "$certyfikat" "$klucz" >"$tmp/serwer.ini"
"$root/usr/bin/dirak5-server" "$tmp/serwer.ini" >"$tmp/serwer.out" 2>&1 &
serwer=$!
# Its first line names the port; a server that ends instead fails the run at once.
timeout 60 bash -c 'until grep -q "https://" "$0"; do kill -0 "$1" 2>/dev/null || exit 1; sleep 0.1; done' \
  "$tmp/serwer.out" "$serwer" || { cat "$tmp/serwer.out"; exit 1; }
port=$(sed -n 's|.*https://[^:]*:\([0-9]*\)/.*|\1|p' "$tmp/serwer.out" | head -n 1)

token=$(python3 "$src/tools/token_serwera.py" "$port" "$certyfikat" "$haslo")

# The office's settings: the server's address, port and certificate.
ustawienia=$root/etc/dirak5/dirak5.ini
sed -i -e "s|^Adres=.*|Adres=127.0.0.1|" -e "s|^Port=.*|Port=$port|" -e "s|^SSL=.*|SSL=1\nCA=$certyfikat|" "$ustawienia"

export HOME=$tmp/dom XDG_DATA_HOME=$tmp/dom/.local/share XDG_CONFIG_HOME=$tmp/dom/.config
export XDG_DOCUMENTS_DIR=$tmp/dom/Dokumenty QT_QPA_PLATFORM=offscreen
mkdir -p "$XDG_DATA_HOME/DODI_k5" "$XDG_DOCUMENTS_DIR" "$tmp/wyniki"
printf '[Login]\nsave=1\nuser=Admin\ntoken=%s\n' "$token" >"$XDG_DATA_HOME/DODI_k5/opcje.ini"

timeout 600 "$root/usr/bin/dirak5" -exp DBF -s "$gml" -d "$tmp/wyniki" -p "$tmp/wyniki/powiat.kk5"
for plik in powiat.kk5 dzialki.dbf; do
  [ -s "$tmp/wyniki/$plik" ] || { echo "Brak $plik po imporcie wsadowym"; ls -l "$tmp/wyniki"; exit 1; }
done
echo "dirak5 -exp DBF, plik powiatu: OK, $(ls "$tmp/wyniki" | wc -l) plików"

#!/usr/bin/env bash
# Checks the packages `make deb` made: lintian reports no error (its warnings are shown), and
# the menu entry and the AppStream metainfo the program's package ships are valid.
#   tools/sprawdz_pakiety.sh DEB_FOLDER
set -euo pipefail
deb=$(cd "$1" && pwd)
tmp=$(mktemp -d /tmp/dira-sprawdz.XXXXXX)
trap 'rm -rf "$tmp"' EXIT

lintian --fail-on error --display-info "$deb"/dirak5_*.deb "$deb"/dirak5-server_*.deb
dpkg-deb -x "$deb"/dirak5_*.deb "$tmp"
desktop-file-validate "$tmp/usr/share/applications/dirak5.desktop"
appstreamcli validate --no-net "$tmp"/usr/share/metainfo/*.metainfo.xml
echo "Pakiety sprawdzone: $(cd "$deb" && echo *.deb)"

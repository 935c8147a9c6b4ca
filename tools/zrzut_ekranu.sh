#!/bin/sh
# Saves a picture of the main window with a restored layout (docs/screenshots/mainfrm.png):
# the layout round-trip test run once on a virtual X display.
#   tools/zrzut_ekranu.sh <build folder>
set -e
build=${1:-build/debug}
out=$(cd "$(dirname "$0")/.." && pwd)/docs/screenshots/mainfrm.png
DIRA_SCREENSHOT="$out" QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x900x24" \
  "$build/tests/app/ui/app_ui_tests" --gtest_filter='MainWindow.LayoutSurvivesARestart'
echo "$out"

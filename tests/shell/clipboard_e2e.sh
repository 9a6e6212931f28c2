#!/bin/sh
# The real program on a real X display, its clipboard read with xclip: a copied password is
# there at once, gone after the delay of the settings file, and a copy still waiting goes
# when the program ends; and the program writes no core file. Arguments: the corvane program,
# a scratch folder.
# Exit status 77 (skipped) when xvfb-run, xdotool or xclip is not installed.
set -u

if [ "${1:-}" = "--inside" ]; then
  # Runs inside xvfb-run. Arguments: program, data file.
  program=$2
  file=$3
  export QT_QPA_PLATFORM=xcb
  # Started with core files allowed: only the program itself forbids them.
  ulimit -c "$(ulimit -H -c)" 2>/dev/null
  "$program" "$file" &
  pid=$!
  clip() { xclip -o -selection clipboard 2>/dev/null; }
  fail() { echo "$1"; kill "$pid" 2>/dev/null; exit "${2:-1}"; }
  main=$(timeout 30 xdotool search --sync --onlyvisible --name "^CorvaneMini-----$file\$" 2>/dev/null |
    head -n 1)
  [ -n "$main" ] || fail "the main window never showed" 91
  grep -Eq '^Max core file size +0 +0 ' "/proc/$pid/limits" ||
    fail "the program may write a core file: $(grep core "/proc/$pid/limits")"
  # No window manager runs here: the window takes the focus itself, and gets time for it.
  xdotool windowfocus --sync "$main"
  sleep 1
  # The first record is the current one: Space selects it, Alt+a copies its password.
  xdotool key space
  sleep 0.3
  xdotool key alt+a
  sleep 0.5
  [ "$(clip)" = "s3cret" ] || fail "the password is not on the clipboard: '$(clip)'" 91
  # The delay is two seconds.
  sleep 3
  [ -z "$(clip)" ] || fail "the clipboard still holds '$(clip)' after the delay"
  xdotool key alt+u
  sleep 0.5
  [ "$(clip)" = "alice" ] || fail "the user is not on the clipboard: '$(clip)'"
  xdotool key ctrl+w
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "the program did not end after Ctrl+W"
  wait "$pid" || fail "the program ended with status $?"
  [ -z "$(clip)" ] || fail "the clipboard still holds '$(clip)' after the end"
  exit 0
fi

program=$1
scratch=$2
for tool in xvfb-run xdotool xclip; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed"; exit 77; }
done

rm -rf "$scratch"
mkdir -p "$scratch/bin"
cp "$program" "$scratch/bin/corvane"
cat >"$scratch/plain.xml" <<'XML'
<?xml version="1.0"?>
<CorvaneData>
  <Page name="Web" info="Web sites">
    <Item description="Mail" user="alice" password="s3cret" URL="https://mail.example.com/"/>
    <Item description="Bank" user="bob" password="more-s3cret" URL="https://bank.example.com/"/>
  </Page>
</CorvaneData>
XML

# A busy machine may swallow the first keys; a run that lost them is tried again.
for attempt in 1 2 3; do
  # No expiry warning: its box would take the keys meant for the main window.
  printf '[Security]\r\nClipboardSeconds=2\r\nLockMinutes=0\r\n[Reminders]\r\nExpiryWarningDays=0\r\n' \
    >"$scratch/bin/cvcfg.ini"
  xvfb-run -a -s "-screen 0 1280x1024x24" sh "$0" --inside "$scratch/bin/corvane" "$scratch/plain.xml"
  status=$?
  [ "$status" -eq 91 ] || break
  echo "attempt $attempt lost its keys"
done
[ "$status" -eq 0 ] || { echo "the run failed with status $status"; exit 1; }
echo "clipboard test passed"

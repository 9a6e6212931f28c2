#!/bin/sh
# The real program on a real X display: opens an encrypted data file named on its command
# line, takes the pass phrase typed into the prompt, ends with Ctrl+W and leaves its settings
# file behind; then, under a window manager, answers the save question opened from the
# toolbar's Exit button with the mouse. Arguments: the corvane program, corvane-cli, a
# scratch folder.
# Exit status 77 (skipped) when xvfb-run is not installed.
set -u

if [ "${1:-}" = "--inside" ]; then
  # Runs inside xvfb-run. Arguments: program, data file, pass-phrase file.
  program=$2
  file=$3
  phrase=$4
  plain=${5:-} # with openbox: the data file of the toolbar part
  export QT_QPA_PLATFORM=xcb
  "$program" "$file" &
  pid=$!
  # A visible window whose title matches; prints its id.
  window() {
    timeout 30 xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -n 1
  }
  prompt=$(window '^ Enter Password$')
  [ -n "$prompt" ] || { echo "no pass-phrase prompt"; kill "$pid"; exit 90; }
  # No window manager runs here: give the focus to the window itself, and give the program
  # time to take it (keys typed before that are lost).
  xdotool windowfocus --sync "$prompt"
  sleep 1
  xdotool type --delay 20 --file "$phrase"
  xdotool key Return
  main=$(window "^CorvaneMini-----$file\$")
  [ -n "$main" ] || { echo "the main window never showed the file's name"; kill "$pid"; exit 91; }
  xdotool windowfocus --sync "$main"
  sleep 1
  xdotool key ctrl+w
  status=0
  # The program must end by itself; give it a while.
  ends() {
    for _ in $(seq 100); do
      kill -0 "$pid" 2>/dev/null || return 0
      sleep 0.1
    done
    return 1
  }
  if ! ends; then
    echo "the program did not end after Ctrl+W"
    kill "$pid"
    exit 92
  fi
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || exit "$status"

  # With a window manager, as users have one: a message box opened from a toolbar button
  # must take the mouse (the button under the pointer held it, its hint bubble showing).
  [ -n "$plain" ] || exit 0
  openbox >/dev/null 2>&1 &
  wm=$!
  sleep 1
  "$program" "$plain" &
  pid=$!
  main=$(window "^CorvaneMini-----$plain\$")
  [ -n "$main" ] || { echo "no main window for the plain file"; kill "$pid" "$wm"; exit 93; }
  xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
  sleep 1
  xdotool key ctrl+n
  sleep 0.5
  # The Exit button: the toolbar's ninth button, under the menu bar.
  geometry() {
    timeout 5 xwininfo -id "$1" |
      awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
           /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'
  }
  set -- $(geometry "$main")
  xdotool mousemove $(($1 + 255)) $(($2 + 35))
  sleep 0.2
  xdotool mousemove $(($1 + 263)) $(($2 + 35))
  sleep 1.5 # the hint bubble shows
  xdotool click 1
  box=$(window '^Warning Message$')
  [ -n "$box" ] || { echo "no question after the Exit button"; kill "$pid" "$wm"; exit 94; }
  sleep 0.5
  set -- $(geometry "$box")
  # "No", the middle one of Yes, No and Cancel at the bottom of the box.
  xdotool mousemove $(($1 + $3 / 2)) $(($2 + $4 * 70 / 100))
  sleep 0.3
  xdotool click 1
  if ! ends; then
    echo "a click on No in the box opened from the toolbar did nothing"
    kill "$pid" "$wm"
    exit 95
  fi
  status=0
  wait "$pid" || status=$?
  kill "$wm" 2>/dev/null
  exit "$status"
fi

program=$1
cli=$2
scratch=$3
command -v xvfb-run >/dev/null 2>&1 || { echo "xvfb-run is not installed"; exit 77; }
command -v xdotool >/dev/null 2>&1 || { echo "xdotool is not installed"; exit 77; }

rm -rf "$scratch"
mkdir -p "$scratch/bin"
# A copy of its own, so that the settings file it writes beside itself is this test's.
cp "$program" "$scratch/bin/corvane"
# Records far from expiry: no expiry warning comes between the prompt and Ctrl+W.
cat >"$scratch/plain.xml" <<'EOF'
<?xml version="1.0"?>
<CorvaneData>
  <Page name="Web" info="Web sites">
    <Item description="Mail" user="alice" password="s3cret" URL="https://mail.example.com/"
          expiry_date="2099/01/01"/>
    <Item description="Bank" user="alice.b" password="more-s3cret" URL="https://bank.example.com/"
          ExpireCheck="FALSE"/>
  </Page>
</CorvaneData>
EOF
printf 'smoke pass phrase' >"$scratch/phrase"
"$cli" convert "$scratch/plain.xml" "$scratch/keys.crp" \
  --new-passphrase-file "$scratch/phrase" --kdf-passes 1 --kdf-memory 8192 >/dev/null ||
  { echo "corvane-cli convert failed"; exit 1; }

# Records that do not expire soon, so that no warning comes before the toolbar part.
cat >"$scratch/toolbar.xml" <<'EOF'
<?xml version="1.0"?>
<CorvaneData>
  <Page name="Web" info="Web sites">
    <Item description="Mail" user="alice" password="s3cret" expiry_date="2099/01/01"/>
  </Page>
</CorvaneData>
EOF
cp "$scratch/toolbar.xml" "$scratch/toolbar.orig"
toolbar=
command -v openbox >/dev/null 2>&1 && command -v xwininfo >/dev/null 2>&1 &&
  toolbar="$scratch/toolbar.xml"
[ -n "$toolbar" ] || echo "openbox or xwininfo is not installed: the toolbar part is skipped"

# A busy machine may swallow the first keys; a run that lost them is tried again.
for attempt in 1 2 3; do
  rm -f "$scratch/bin/cvcfg.ini"
  xvfb-run -a -s "-screen 0 1280x1024x24" \
    sh "$0" --inside "$scratch/bin/corvane" "$scratch/keys.crp" "$scratch/phrase" "$toolbar"
  status=$?
  [ "$status" -eq 91 ] || break
  echo "attempt $attempt lost its keys"
done
[ "$status" -eq 0 ] || { echo "the run failed with status $status"; exit 1; }

settings="$scratch/bin/cvcfg.ini"
[ -f "$settings" ] || { echo "no settings file at $settings"; exit 1; }
grep -q '^\[window\]' "$settings" || { echo "no window section"; cat "$settings"; exit 1; }
# Lines end in CR LF.
# (The toolbar part's file came after it.)
first=RecentFile1
[ -n "$toolbar" ] && first=RecentFile2
tr -d '\r' <"$settings" | grep -qx "$first=$scratch/keys.crp" ||
  { echo "the data file is not the first recent file"; cat "$settings"; exit 1; }
if grep -q 'smoke pass phrase' "$settings"; then
  echo "the pass phrase is in the settings file"
  exit 1
fi
if [ -n "$toolbar" ] && ! cmp -s "$scratch/toolbar.xml" "$scratch/toolbar.orig"; then
  echo "No in the save question saved the file"
  exit 1
fi
echo "smoke test passed"

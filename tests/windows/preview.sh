#!/usr/bin/env bash
# The preview window and the message box of the Windows build under wine,
# driven as a user would: real key presses and clicks (xdotool) on a throwaway
# X server with a window manager, the screen read back (import) to see the
# page change. preview_host.exe checks from inside and says what it saw.
# Runs under tests/print/with_servers.sh, which starts cupsd (and with
# --x11 --wm Xvfb and a window manager): the preview needs a printer.
# usage: preview.sh window|nodisplay WINE_RUN PREFIX PREVIEW_HOST.exe LISTADO.rep
set -u
mode=$1 wine_run=$2 prefix=$3 host=$4 listado=$5

tools=(pdftotext)
[ "$mode" = window ] && tools+=(xdotool xprop import compare convert)
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/install-deps.sh)"; exit 77; }
done

work=$(mktemp -d /tmp/virelo-preview-win.XXXXXX) || exit 1  # kept with VIRELO_KEEP_OUTPUT=1
cleanup() {
  "$wine_run" --prefix "$prefix" --stop
  [ -n "${VIRELO_KEEP_OUTPUT:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
# Nothing of an earlier run, which may have had another display.
"$wine_run" --prefix "$prefix" --stop
export LC_ALL=C.UTF-8

failures=0
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}
expect() {  # expect WHAT GOT WANTED
  [ "$2" = "$3" ] || fail "$1: got \"$2\", expected \"$3\""
}
host_out() { tr -d '\r' <"$work/out"; }
finish() {
  echo "--- the host said:"
  host_out
  echo "--- its standard error:"
  tr -d '\r' <"$work/err"
  [ "$failures" -eq 0 ] || { echo "$failures check(s) of the driver failed"; exit 1; }
  exit 0
}

if [ "$mode" = nodisplay ]; then
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY "$wine_run" --prefix "$prefix" "$host" "$listado" nodisplay \
    >"$work/out" 2>"$work/err" || status=$?
  expect "the host's exit status" "$status" 0
  expect "the message without a display goes to standard error" \
    "$(tr -d '\r' <"$work/err" | grep -c -xF 'ERROR: El nombre de la banda CAFÉ esta en uso!')" 1
  finish
fi

# --- with a display ------------------------------------------------------------

# A prefix made for this run: after one save the file dialog of a kept
# prefix no longer took the Save click here.
prefix="$work/wine"

# The host saves into a folder whose name the ANSI code page spells.
folder="$work/carpeta ñ"
mkdir -p "$folder"
"$wine_run" --prefix "$prefix" "$host" "$listado" window "$folder" >"$work/out" 2>"$work/err" </dev/null &
host_pid=$!

taken=0  # lines of the host's output already matched
# Waits until the host says LINE (after what was already taken), at most SECONDS.
wait_for() {
  local n i
  for ((i = 0; i < $2 * 20; ++i)); do
    n=$(host_out | awk -v from="$taken" -v want="$1" 'NR > from && $0 == want {print NR; exit}')
    if [ -n "$n" ]; then
      taken=$n
      return 0
    fi
    kill -0 "$host_pid" 2>/dev/null || break
    sleep 0.05
  done
  fail "the host did not say \"$1\""
  return 1
}
# The value the host gave on a line "button NAME X Y".
button_at() { host_out | awk -v name="$1" '$1 == "button" && $2 == name {print $3, $4; exit}'; }

# The page area as it is on the screen, once two looks in a row agree and
# show a sheet (painting done). import holds the server while it reads: it gets a time limit.
shot() {  # shot NAME: prints the picture's file
  local previous= current i
  for ((i = 0; i < 40; ++i)); do
    current="$work/$1.$((i % 2)).png"
    if ! timeout 10 import -window "$win" "$work/whole.png" 2>/dev/null ||
       ! convert "$work/whole.png" -crop "$area" +repage "$current" 2>/dev/null; then
      sleep 0.05
      continue
    fi
    # A window just mapped can show black before its first paint arrives.
    if [ -n "$previous" ] && [ "$(differing "$previous" "$current")" = 0 ] &&
       [ "$(white_pixels "$current")" -gt 0 ]; then
      break
    fi
    previous=$current
    sleep 0.1
  done
  mv "$current" "$work/$1.png"
  echo "$work/$1.png"
}
# Pixels that differ. The drawing is the same every time for the same page
# and zoom, so any difference is a real one; small text on a whole page
# makes a few hundred.
differing() { compare -metric AE "$1" "$2" null: 2>&1 | awk '{printf "%d", $1}'; }
# Pixels of the picture that are pure white: the sheet.
white_pixels() { convert "$1" -fill black +opaque white -fill white -opaque white -format '%[fx:int(mean*w*h)]' info:; }
# A key pressed and let go. Where the press closes the window it went to,
# xdotool fails before the release and the server would repeat the key.
press_on() {
  xdotool key --window "$1" "$2"
  xdotool keyup "$2" 2>/dev/null
}
press() { press_on "$win" "$1"; }
# The report's text in a PDF file, its blanks made one.
pdf_text() { pdftotext "$1" - 2>/dev/null | tr -s ' \n' ' '; }

wait_for "page 1" 120 || finish
win=$(xdotool search --name '^Listado de prueba$' | head -n 1)
[ -n "$win" ] || { fail "no X window with the report's title"; finish; }
expect "the window's title on the screen" "$(xdotool getwindowname "$win")" "Listado de prueba"
state=$(xprop -id "$win" _NET_WM_STATE)
case "$state" in
  *_NET_WM_STATE_MAXIMIZED_VERT*) case "$state" in *_NET_WM_STATE_MAXIMIZED_HORZ*) ;; *) fail "not maximised across: $state" ;; esac ;;
  *) fail "the window manager does not hold the window as maximised: $state" ;;
esac
read -r x y w h <<<"$(host_out | awk '$1 == "area" {print $2, $3, $4, $5; exit}')"
area="${w:-0}x${h:-0}+${x:-0}+${y:-0}"
eval "$(xdotool getwindowgeometry --shell "$win")"
expect "the window is as wide as the screen" "$WIDTH" "$(xdotool getdisplaygeometry | cut -d' ' -f1)"
# The pointer rests on the page, away from the buttons and their tips.
xdotool mousemove --window "$win" 500 400

first=$(shot first)
sheet=$(white_pixels "$first")
[ "$sheet" -gt 100000 ] || fail "no white sheet on the screen ($sheet white pixels)"

# Keys: the page entry follows, and so does the screen.
press End && wait_for "page 3" 10
last=$(shot last)
press Page_Up && wait_for "page 2" 10
middle=$(shot middle)
press Page_Up && wait_for "page 1" 10
press Page_Up
press Page_Down && wait_for "page 2" 10
press Home && wait_for "page 1" 10
again=$(shot again)
[ "$(differing "$first" "$last")" -gt 20 ] || fail "the last page looks like the first"
[ "$(differing "$first" "$middle")" -gt 20 ] || fail "page 2 looks like page 1"
[ "$(differing "$middle" "$last")" -gt 20 ] || fail "page 2 looks like page 3"
expect "back on page 1, the screen shows what it showed first" "$(differing "$first" "$again")" 0
expect "no page before the first: the host saw no other page" "$(host_out | grep -c '^page 0')" 0

# Zoom: Ctrl + and the wheel with Ctrl make the sheet larger, then as it was.
press ctrl+plus
zoomed=$(shot zoomed)
[ "$(white_pixels "$zoomed")" -gt $((sheet + sheet / 5)) ] || fail "Ctrl + did not enlarge the sheet"
xdotool mousemove --window "$win" 500 400 keydown ctrl click 5 keyup ctrl
expect "Ctrl and the wheel down undo Ctrl +" "$(differing "$first" "$(shot wheel_down)")" 0
xdotool mousemove --window "$win" 500 400 keydown ctrl click 4 keyup ctrl
expect "Ctrl and the wheel up zoom as Ctrl + does" "$(differing "$zoomed" "$(shot wheel_up)")" 0
press ctrl+minus
expect "Ctrl - undoes it" "$(differing "$first" "$(shot zoomed_out)")" 0
# Plain + and - zoom as well; Ctrl 0 shows the real size, as the button does.
press plus
expect "+ zooms as Ctrl + does" "$(differing "$zoomed" "$(shot plain_plus)")" 0
press minus
expect "- undoes it" "$(differing "$first" "$(shot plain_minus)")" 0
press ctrl+0
real=$(shot real_size)
[ "$(differing "$first" "$real")" -gt 20 ] || fail "Ctrl 0 left the whole page in view"
press minus
press plus
expect "- then + come back to the real size" "$(differing "$real" "$(shot real_again)")" 0

# The print button prints every record on the default printer.
read -r x y <<<"$(button_at print)"
if [ -n "${x:-}" ]; then
  xdotool mousemove --window "$win" "$x" "$y" click 1
  out=$CUPSD_DIR/out/Zebra_Etiquetas.out
  for _ in $(seq 200); do
    [ -s "$out" ] && pdftotext "$out" - >/dev/null 2>&1 && break
    sleep 0.1
  done
  text=$(pdf_text "$out")
  case "$text" in
    *"CABECERA DEL LISTADO R01 Café número 1 "*"R12 Café número 12"*) ;;
    *) fail "the print button: the job holds not the report: $(printf %s "$text" | head -c 300)" ;;
  esac
fi

# Save as PDF: a file dialog; the host names the file, the driver clicks Save.
read -r x y <<<"$(button_at save)"
if [ -n "${x:-}" ]; then
  xdotool mousemove --window "$win" "$x" "$y" click 1
  dialog=$(xdotool search --sync --limit 1 --name '^Guardar como PDF$' 2>/dev/null | head -n 1)
  if [ -z "$dialog" ]; then
    fail "no save dialog"
  else
    wait_for "save dialog" 10
    read -r x y <<<"$(button_at dialog_save)"
    sleep 0.5  # placed by the window manager
    [ -n "${x:-}" ] && xdotool mousemove --window "$dialog" "$x" "$y" click 1
    saved="$folder/guardado.pdf"
    for _ in $(seq 200); do
      [ -s "$saved" ] && pdftotext "$saved" - >/dev/null 2>&1 && break
      sleep 0.1
    done
    case "$(pdf_text "$saved")" in
      *"CABECERA DEL LISTADO R01 Café número 1 "*"R12 Café número 12"*) ;;
      *) fail "the saved PDF does not hold the report; the folder holds: $(ls "$folder")" ;;
    esac
  fi
fi
xdotool mousemove --window "$win" 500 400

press Escape
wait_for "returned" 10
wait_for "quit passed on" 30

# The message box: shown, answered with Return.
if wait_for "box" 30; then
  box=$(xdotool search --name '^Virelo$' | head -n 1)
  if [ -n "$box" ]; then
    press_on "$box" Return
  else
    fail "no X window for the message box"
  fi
fi
wait_for "done" 10
status=0
wait "$host_pid" || status=$?
expect "the host's exit status" "$status" 0
finish

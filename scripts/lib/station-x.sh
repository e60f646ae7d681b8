# Sourced by the runs that drive a station on a virtual X server with real X
# input (xdotool): the walkthrough and the runs of tests/xinput. Brings
# station-folder.sh with it. Before calling these, the run sets
#   station_dir  the station's folder (make_station_folder): its plant.db, the
#                station's standard error in station.log, and the screenshots
#   layout       rollcheck-layout's output: where the controls stand
#   station      the station's process id, once started
# and defines fail MESSAGE, which reports and ends the run.
#
# Every wait here is for something the run needs to see (a log line, a row, a
# window, the screen), asked again every 0.1 s up to a number of tries, never
# a fixed time: the bounds are generous for a cold start under a sanitizer.
source "$(dirname "${BASH_SOURCE[0]}")/station-folder.sh"

# --- input. The X server hands each touch and key to the station in order,
# and the station handles them in order: nothing needs a pause before the next.

# touch_control NAME [TOUCHES]: touches the control where it stands on this
# screen (TOUCHES times in a row, 60 ms apart, as a finger does).
touch_control() {
    local xy
    xy=$(screen_place "$layout" "$1")
    [ -n "$xy" ] || fail "no control $1 on the screen"
    xdotool mousemove $xy click --repeat "${2:-1}" --delay 60 1
}
# scan CODE: the code typed as a scanner types it, with its Enter.
scan() { xdotool type --delay 0 "$1"; xdotool key Return; }

# --- what the station has done

# roll_records ROLL: the check rows of roll ROLL (1 once it is recorded).
roll_records() { sqlite3 -cmd '.timeout 5000' "$station_dir/plant.db" "SELECT COUNT(*) FROM MK_CHK_ROLLNUM WHERE ROLL_NUM = '$1'"; }
# truck_records TRUCK: the rolls recorded on truck TRUCK.
truck_records() { sqlite3 -cmd '.timeout 5000' "$station_dir/plant.db" "SELECT COUNT(*) FROM MK_CHK_ROLLNUM WHERE TRUCK_NO = '$1'"; }
is_recorded() { [ "$(roll_records "$1")" = 1 ]; }
truck_holds() { [ "$(truck_records "$1")" = "$2" ]; }
# boxes: the boxes the station has shown (each logs a message line).
boxes() { grep -c '^message' "$station_dir/station.log" || true; }
boxes_at_least() { [ "$(boxes)" -ge "$1" ]; }
windows_of() { xdotool search --onlyvisible --pid "$1" 2>/dev/null || true; }
has_a_window() { [ -n "$(windows_of "$1")" ]; }
# A box of process PID has the keyboard: the next key answers it.
box_has_keyboard() {
    local focus
    focus=$(xdotool getwindowfocus 2>/dev/null) || return 1
    [ -n "$focus" ] && [ "$focus" != "$main" ] && windows_of "$1" | grep -qx "$focus"
}
only_the_main_window() { [ "$(windows_of "$station")" = "$main" ]; }

# wait_for_station WHAT: the station started (its log says so) and its window
# up; main is that window.
wait_for_station() {
    wait_for_line "$station_dir/station.log" '^started' 600 || fail "$1: the station did not start"
    wait_until 300 has_a_window "$station" || fail "$1: no station window"
    main=$(windows_of "$station" | head -1)
}
stop_station() {
    kill "$station" 2>/dev/null || true
    wait "$station" 2>/dev/null || true
    station=
}
# wait_for_first_tick: the first tick has come (the start-up's idle return,
# logged as the work date). It closes the worker panel: a load is opened only
# once it has come.
wait_for_first_tick() {
    wait_for_line "$station_dir/station.log" '^work date' 300 || fail "no first tick"
}

# --- the operator's moves, each waiting for its effect

# open_load TRUCK: team-group button, a worker, the truck number with Enter.
open_load() {
    wait_for_first_tick
    touch_control BTN_S_1
    touch_control SS2_cell_2_2
    xdotool type --delay 0 "$1"
    xdotool key Return
}
# scan_recorded ROLL: scans a roll and waits until the station has recorded it.
scan_recorded() { scan "$1"; wait_until 300 is_recorded "$1"; }
# scan_refused ROLL BOXES: scans a roll and waits for the station's box
# (the BOXES-th of the station) to take the keyboard.
scan_refused() {
    scan "$1"
    wait_until 300 boxes_at_least "$2" || fail "roll $1 showed no box"
    wait_until 300 box_has_keyboard "$station" || fail "the box of roll $1 did not take the keyboard"
}
# dismiss_box: OK on the box; back to the station's window once the box is gone.
dismiss_box() {
    xdotool key Return
    wait_until 300 only_the_main_window || fail "the box stayed on the screen after OK"
}

# --- the screen

grab() { QT_QPA_PLATFORM=xcb "$bin"/rollcheck-screenshot "$1"; }
last_shot=
# shot NAME: the screen, once it has settled, as station_dir/NAME.png: taken
# again until two takes in a row are the same (the station may still be
# painting what it was just asked to show).
shot() {
    local file=$station_dir/$1.png take=$station_dir/take.png tries=30
    grab "$file" || fail "screenshot $1"
    while grab "$take" && ! cmp -s "$file" "$take"; do
        mv "$take" "$file"
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || fail "the screen did not settle for $1"
    done
    rm -f "$take"
    last_shot=$file
}
screen_is_new() { grab "$station_dir/take.png" && ! cmp -s "$last_shot" "$station_dir/take.png"; }
# wait_for_new_screen WHAT: the screen differs from the last shot: a touch
# that shows no more than a panel has been handled.
wait_for_new_screen() {
    wait_until 100 screen_is_new || fail "the screen did not change: $1"
    rm -f "$station_dir/take.png"
}

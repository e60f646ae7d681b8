#!/usr/bin/env python3
"""Runs every benchmark case side by side, prints the table and writes
docs/benchmarks.md. Called by scripts/bench; exits non-zero when a case misses
its target."""
import json
import os
import platform
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BIN = os.path.join(ROOT, os.environ.get("ROLLCHECK_BENCH_BUILD", "build"), "bin")
STARTS = 11        # start-up runs of each program, alternated
FRAME_TOLERANCE = 0.001  # share of the first frame's pixels its yardstick may draw differently
MEMORY_SCANS = 1000
BURST_SCANS = 200
BURST_RUNS = 5
TAIL_SCANS = 1000  # single scans of each kind timed for the tails (bench/ScanBench.cpp)
BURST_TRUCK = "B9"
REPORT_ROLLS = 1000000
REPORT_DATE = "2024/03/05"
REPORT_RUNS = 5
TDS_DELAYS = (0, 1, 10, 50)  # ms before every reply of the TDS server (bench/ScanBench.cpp)
TDS_TARGET_DELAY = 50        # at this delay a scan answers within round trips x delay + slack
TDS_TARGET_SLACK = 20        # ms
TDS_TARGET_TRIPS = {"accepted": 2, "refused": 1}  # the fewest the plant's rules allow
COUNTED = 10       # iterations of each case counted under callgrind (per-iteration figures)


def callgrind_totals(prefix):
    """Instructions of the main thread in each dump callgrind wrote under prefix
    (--separate-threads=yes: thread 1 is the main thread), by the dump's name."""
    totals = {}
    folder, base = os.path.split(prefix)
    for name in sorted(os.listdir(folder)):
        if not name.startswith(base) or not name.endswith("-01"):
            continue
        trigger, total = None, None
        with open(os.path.join(folder, name)) as f:
            for line in f:
                if line.startswith("desc: Trigger: Client Request: "):
                    trigger = line.split(": ", 3)[3].strip()
                elif line.startswith("totals:") or (line.startswith("summary:") and total is None):
                    total = int(line.split()[1])
        if trigger is not None and total is not None:
            totals[trigger] = total
    return totals


def valgrind(folder, tag, cmd, env, args):
    prefix = os.path.join(folder, "callgrind." + tag)
    with open(prefix + ".log", "w") as err:
        subprocess.run(["valgrind", "--tool=callgrind", "--separate-threads=yes",
                        "--callgrind-out-file=" + prefix + ".%p", *args, *cmd],
                       env=env, check=True, stdout=subprocess.DEVNULL, stderr=err)
    return callgrind_totals(prefix)


def count_instructions(plants, station_cmd, station_env_, floor_env):
    """Instructions of every case under callgrind, one run each: the scans, ticks
    and roster loads per iteration (only the timed part collected), and the
    main thread's start-up to the first painted frame of the station and of
    its yardstick. Unlike times, they do not move with the machine's load."""
    folder = os.path.join(plants, "counts")
    os.makedirs(folder, exist_ok=True)
    env = dict(os.environ, ROLLCHECK_BENCH_PLANTS=plants, ROLLCHECK_BENCH_COUNT=str(COUNTED))
    counts = {name: total / COUNTED for name, total in
              valgrind(folder, "cases", [tool("rollcheck-bench")], env,
                       ["--instr-atstart=no", "--collect-atstart=no"]).items()}
    for tag, cmd, cmd_env in (("start-up", station_cmd, station_env_),
                              ("start-up_floor", [tool("rollcheck-bench-firstframe")], floor_env)):
        totals = valgrind(folder, tag, cmd, cmd_env, [])
        if "first-paint" not in totals:
            raise SystemExit(f"{cmd[0]} under callgrind dumped no count at its first frame")
        counts[tag] = totals["first-paint"]
    return counts


def tool(name):
    return os.path.join(BIN, name)


def log(text):
    print(text, file=sys.stderr, flush=True)


def demo_db(folder, rolls):
    os.makedirs(folder, exist_ok=True)
    subprocess.run([tool("rollcheck-demo-db"), os.path.join(folder, "plant.db"), "--rolls", str(rolls)],
                   check=True, stdout=subprocess.DEVNULL)


def sql(db, text):
    out = subprocess.run(["sqlite3", db, text], check=True, capture_output=True, text=True).stdout
    return out.strip()


def station_env(folder, platform_value):
    env = dict(os.environ)
    runtime = os.path.join(folder, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    env.update({"STATION_SYSTEM_DIR": folder, "ODBCSYSINI": folder,
                "FREETDSCONF": os.path.join(folder, "freetds.conf"), "XDG_RUNTIME_DIR": runtime})
    if platform_value:
        env["QT_QPA_PLATFORM"] = platform_value
    return env


def read_ppm(path):
    """Width, height and the RGB bytes of a binary PPM (what Qt writes for .ppm)."""
    with open(path, "rb") as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[pos + 1:pos + 1 + 3 * width * height]


def compare_first_frames(folder, station_env_, floor_env):
    """The share of pixels in which the yardstick's first frame differs from
    the station's, both as the screen holds them: the yardstick must show the
    same screen, or it measures the least work for another one."""
    station_ppm, floor_ppm = os.path.join(folder, "station-frame.ppm"), os.path.join(folder, "floor-frame.ppm")
    for cmd, cmd_env in (([tool("rollcheck-bench-station"), "grab", station_ppm], station_env_),
                         ([tool("rollcheck-bench-firstframe"), "grab", floor_ppm], floor_env)):
        subprocess.run(cmd, env=cmd_env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    width, height, station = read_ppm(station_ppm)
    floor_size = read_ppm(floor_ppm)
    if floor_size[:2] != (width, height):
        raise SystemExit(f"the yardstick's frame is {floor_size[0]} x {floor_size[1]}, the station's "
                         f"{width} x {height}")
    floor = floor_size[2]
    differing = sum(1 for i in range(0, len(station), 3) if station[i:i + 3] != floor[i:i + 3])
    return width, height, differing / (width * height)


def time_to_paint(cmd, env):
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    painted = None
    peak = None
    for line in proc.stdout:
        if line.startswith("painted") and painted is None:
            painted = time.perf_counter() - start
        elif line.startswith("peak-kib"):
            peak = int(line.split()[1])
    proc.wait()
    if painted is None or proc.returncode != 0:
        raise SystemExit(f"{cmd[0]} ended with {proc.returncode} before its first frame")
    return painted, peak


def run_microbenchmarks(plants):
    out = os.path.join(plants, "micro.json")
    env = dict(os.environ, ROLLCHECK_BENCH_PLANTS=plants)
    with open(os.path.join(plants, "micro.log"), "w") as err:
        subprocess.run([tool("rollcheck-bench"), "--benchmark_enable_random_interleaving=true",
                        "--benchmark_out=" + out, "--benchmark_out_format=json",
                        "--benchmark_report_aggregates_only=true"],
                       env=env, check=True, stdout=sys.stderr, stderr=err)
    with open(out) as f:
        data = json.load(f)
    medians = {}
    for b in data["benchmarks"]:
        if b.get("error_occurred"):
            raise SystemExit(f"benchmark {b['name']} failed: {b.get('error_message')}")
        if b["name"].startswith("scan_tails"):
            # Single scans timed one by one: their percentiles are counters.
            for key, value in b.items():
                if key.endswith("_p50") or key.endswith("_p99"):
                    medians["tails/" + key] = value
            continue
        if b.get("aggregate_name") == "median":
            medians[b["run_name"].split("/min_time")[0]] = b["real_time"]
    return medians, data["context"]


def start_x_server(folder):
    """A private X server for the burst, up and answering. Its display number is
    chosen here rather than by the server (-displayfd): run after run in one
    process, the server sometimes failed to write its number back and ended,
    and the station then found no display."""
    for number in range(150, 250):
        if os.path.exists(f"/tmp/.X{number}-lock") or os.path.exists(f"/tmp/.X11-unix/X{number}"):
            continue
        display = f":{number}"
        xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                                stdout=subprocess.DEVNULL, stderr=open(os.path.join(folder, "xvfb.log"), "w"))
        for _ in range(100):
            if xvfb.poll() is not None:
                break
            probe = subprocess.run(["xdotool", "getdisplaygeometry"], env=dict(os.environ, DISPLAY=display),
                                   capture_output=True)
            if probe.returncode == 0:
                return xvfb, display
            time.sleep(0.05)
        xvfb.terminate()
        xvfb.wait()
    raise SystemExit("no X server could be started for the burst")


def burst(plant_folder, platform_env):
    """200 rolls typed through the X server into the station as fast as it takes them."""
    db = os.path.join(plant_folder, "plant.db")
    rolls = sql(db, "SELECT ROLL_NUM FROM MK_DAYMAKE WHERE LOT_NO = (SELECT LOT_NO FROM MK_DAYMAKE "
                    "WHERE ROLL_NUM = '1000000000001') AND CHULHA_STATUS = 'N' "
                    "AND IFNULL(CHK_STATUS, '') IN ('Y', '') AND ROLL_NUM NOT IN "
                    "(SELECT ROLL_NUM FROM MK_CHK_ROLLNUM) ORDER BY ROLL_NUM LIMIT %d" % (BURST_SCANS + 1)).split()
    if len(rolls) < BURST_SCANS + 1:
        raise SystemExit("the burst needs %d free rolls of one lot" % (BURST_SCANS + 1))
    base, merges = rolls[0], rolls[1:]
    xvfb, display = start_x_server(plant_folder)
    station = None
    try:
        env = station_env(plant_folder, "xcb")
        env["DISPLAY"] = display
        with open(os.path.join(plant_folder, "burst.log"), "w") as station_log:
            station = subprocess.Popen([tool("rollcheck-bench-station"), "ready", base], env=env,
                                       stdout=subprocess.PIPE, stderr=station_log, text=True)
        if station.stdout.readline().strip() != "ready":
            raise SystemExit(f"the station did not open its load for the burst (X server on {display}: "
                             f"{'ended with ' + str(xvfb.poll()) if xvfb.poll() is not None else 'running'})")
        xenv = dict(os.environ, DISPLAY=display)
        window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "TALVIX"], env=xenv,
                                capture_output=True, text=True, check=True).stdout.split()[0]
        subprocess.run(["xdotool", "windowfocus", "--sync", window], env=xenv, check=True)
        before = int(sql(db, f"SELECT COUNT(*) FROM MK_CHK_ROLLNUM WHERE TRUCK_NO = '{BURST_TRUCK}'"))
        start = time.perf_counter()
        # xdotool types a newline as the Linefeed key and a carriage return as
        # the Return key, which ends a roll as a scanner does.
        subprocess.run(["xdotool", "type", "--delay", "0", "".join(r + "\r" for r in merges)], env=xenv,
                       check=True)
        typed = time.perf_counter() - start
        # Wait until the rows stop coming.
        last, still = -1, 0
        while still < 20:
            rows = int(sql(db, f"SELECT COUNT(*) FROM MK_CHK_ROLLNUM WHERE TRUCK_NO = '{BURST_TRUCK}'")) - before
            if rows == last:
                still += 1
            else:
                last, still = rows, 0
            if rows >= BURST_SCANS:
                break
            time.sleep(0.25)
        done = time.perf_counter() - start
        recorded = set(sql(db, f"SELECT RTRIM(ROLL_NUM) FROM MK_CHK_ROLLNUM WHERE TRUCK_NO = '{BURST_TRUCK}'").split())
        lost = [r for r in merges if r not in recorded]
        return rows, len(lost), typed, done
    finally:
        if station:
            station.send_signal(signal.SIGTERM)
            station.wait()
        xvfb.terminate()
        xvfb.wait()


def day_report(folder):
    """The day report over a million rolls checked on one work date: in the
    process against the same statement on the engine, and the whole program."""
    demo_db(folder, REPORT_ROLLS)
    db = os.path.join(folder, "plant.db")
    # Every produced roll checked on one work date, round the clock: 40 trucks, 9 workers.
    sql(db, "INSERT INTO MK_CHK_ROLLNUM (ROLL_NUM, CHK_DATE, TRUCK_NO, EMP_CODE, CHULHA_CHK, INS_DATE) "
            f"SELECT ROLL_NUM, '{REPORT_DATE}', CAST(1 + rowid % 40 AS TEXT), '5200' || (1 + rowid % 9), 'N', "
            "datetime('2024-03-05 06:00:00', '+' || (rowid * 86 / 1000) || ' seconds') "
            "FROM MK_DAYMAKE WHERE ROLL_NUM NOT IN (SELECT ROLL_NUM FROM MK_CHK_ROLLNUM); ANALYZE;")
    out = subprocess.run([tool("rollcheck-bench-report"), db, REPORT_DATE, str(REPORT_RUNS)], check=True,
                         capture_output=True, text=True).stdout
    figures = dict(line.split() for line in out.splitlines())
    subprocess.run([tool("rollcheck-bench"), "--write-config-only", folder], check=True,
                   env=dict(os.environ, ROLLCHECK_BENCH_PLANTS=os.path.dirname(folder)),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # The program's processor time (user and system), as the in-process case
    # counts its reading thread's: on a shared machine wall times of these
    # seconds-long reads move by a quarter with what else the machine does.
    program = []
    for _ in range(3):
        proc = subprocess.Popen([tool("rollcheck-report"), "day", "--date", REPORT_DATE, "--dir", folder],
                                stdout=subprocess.DEVNULL)
        _, status, usage = os.wait4(proc.pid, 0)
        proc.returncode = os.waitstatus_to_exitcode(status)
        if proc.returncode != 0:
            raise SystemExit(f"rollcheck-report day ended with {proc.returncode}")
        program.append((usage.ru_utime + usage.ru_stime) * 1000)
    return float(figures["report-ms"]), float(figures["floor-ms"]), statistics.median(program), int(figures["rolls"])


def machine():
    model = "unknown"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    mem = 0
    with open("/proc/meminfo") as f:
        for line in f:
            if line.startswith("MemTotal"):
                mem = int(line.split()[1])
    return model, os.cpu_count(), mem / 1024 / 1024


def main():
    base_tmp = "/dev/shm" if os.access("/dev/shm", os.W_OK) else None
    plants = tempfile.mkdtemp(prefix="rollcheck-bench.", dir=base_tmp)
    try:
        return run(plants)
    finally:
        shutil.rmtree(plants, ignore_errors=True)


def sounds_on(plants):
    """Every scan's tone goes through ALSA's default device, as at the bay:
    here its file plug-in, writing to /dev/null, so a machine without a sound
    card plays the tones too instead of dropping them at the device's open."""
    conf = os.path.join(plants, "asound.conf")
    with open(conf, "w") as f:
        f.write('pcm.!default { type file slave.pcm { type null } file "/dev/null" format "raw" }\n')
    os.environ["ALSA_CONFIG_PATH"] = conf


def run(plants):
    started = time.time()
    sounds_on(plants)
    log("building the demo plants (10 thousand, 100 thousand, 1 million rolls) ...")
    for folder, rolls in (("p10k", 10000), ("p100k", 100000), ("p1m", 1000000), ("pdemo", 2000)):
        demo_db(os.path.join(plants, folder), rolls)

    log("scans, clock ticks and roster loads against the engine ...")
    medians, context = run_microbenchmarks(plants)

    # The station processes: the demo plant of the start-up, a screen of the station's size.
    demo = os.path.join(plants, "pdemo")
    subprocess.run([tool("rollcheck-bench"), "--write-config-only", demo], check=True,
                   env=dict(os.environ, ROLLCHECK_BENCH_PLANTS=plants), stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    offscreen = "offscreen:configfile=" + os.path.join(plants, "screen.json")
    env = station_env(demo, offscreen)
    minimal_env = dict(os.environ, QT_QPA_PLATFORM=offscreen)

    log("the station's first frame against its yardstick's ...")
    frame_width, frame_height, frame_differing = compare_first_frames(plants, env, minimal_env)
    if frame_differing > FRAME_TOLERANCE:
        raise SystemExit(f"the start-up's yardstick draws {frame_differing:.2%} of the first frame's pixels "
                         "otherwise than the station")

    log("start-up to the first painted frame ...")
    station_starts, floor_starts, minimal_peaks = [], [], []
    for _ in range(STARTS):
        station_starts.append(time_to_paint([tool("rollcheck-bench-station"), "paint"], env)[0])
        floor_starts.append(time_to_paint([tool("rollcheck-bench-firstframe")], minimal_env)[0])
        minimal_peaks.append(time_to_paint([tool("rollcheck-bench-minimal")], minimal_env)[1])

    log(f"peak memory after {MEMORY_SCANS} scans ...")
    station_peaks = []
    for _ in range(3):
        out = subprocess.run([tool("rollcheck-bench-station"), "scans", str(MEMORY_SCANS), "2403010000001",
                              "2403010000002"], env=env, capture_output=True, text=True)
        if out.returncode != 0:
            raise SystemExit("the memory run failed: " + out.stderr[-500:])
        station_peaks.append(int(out.stdout.split("peak-kib")[1].split()[0]))

    log(f"scanner burst: {BURST_SCANS} rolls through the X server, {BURST_RUNS} runs ...")
    bursts = []
    for _ in range(BURST_RUNS):
        bursts.append(burst(os.path.join(plants, "p1m"), offscreen))

    log(f"the day report over {REPORT_ROLLS} rolls checked on one work date ...")
    report_ms, report_floor_ms, program_ms, report_rolls = day_report(os.path.join(plants, "preport"))
    if report_rolls < REPORT_ROLLS:
        raise SystemExit(f"the day report counted {report_rolls} rolls, not {REPORT_ROLLS}")

    log("instructions under callgrind, one run of each case ...")
    counts = count_instructions(plants, [tool("rollcheck-bench-station"), "paint"], env, minimal_env)

    m = medians
    # name, time, time floor, target, unit, instruction count keys (case, floor)
    # or None where the verdict stays on the time ratio.
    cases = [
        ("scan accepted", m["scan_accepted/1m"], m["scan_accepted_floor/1m"], 1.3, "us",
         ("scan_accepted/1m", "scan_accepted_floor/1m")),
        ("scan refused", m["scan_refused/1m"], m["scan_refused_floor/1m"], 1.3, "us",
         ("scan_refused/1m", "scan_refused_floor/1m")),
        ("scan accepted, ODBC", m["scan_accepted_odbc/1m"], m["scan_accepted_odbc_floor/1m"], 1.3, "us",
         ("scan_accepted_odbc/1m", "scan_accepted_odbc_floor/1m")),
        ("scan refused, ODBC", m["scan_refused_odbc/1m"], m["scan_refused_odbc_floor/1m"], 1.3, "us",
         ("scan_refused_odbc/1m", "scan_refused_odbc_floor/1m")),
        ("scan accepted, SQL Server (TDS)", m["scan_accepted_tds/1m"], m["scan_accepted_tds_floor/1m"], 1.3,
         "us", ("scan_accepted_tds/1m", "scan_accepted_tds_floor/1m")),
        ("scan refused, SQL Server (TDS)", m["scan_refused_tds/1m"], m["scan_refused_tds_floor/1m"], 1.3, "us",
         ("scan_refused_tds/1m", "scan_refused_tds_floor/1m")),
        ("scan accepted, SQL Server over TLS", m["scan_accepted_tls/1m"], m["scan_accepted_tls_floor/1m"], 1.3,
         "us", ("scan_accepted_tls/1m", "scan_accepted_tls_floor/1m")),
        ("connection, SQL Server over TLS", m["connect_tls"] / 1000, m["connect_tls_floor"] / 1000, 1.15, "ms",
         ("connect_tls", "connect_tls_floor")),
        (f"scan accepted p99 ({TAIL_SCANS} single)", m["tails/accepted_p99"], m["tails/accepted_floor_p99"], 2.0,
         "us", None),
        (f"scan refused p99 ({TAIL_SCANS} single)", m["tails/refused_p99"], m["tails/refused_floor_p99"], 2.0, "us",
         None),
        ("scale 100k / 10k", m["scan_accepted/100k"], m["scan_accepted/10k"], 1.2, "us",
         ("scan_accepted/100k", "scan_accepted/10k")),
        ("scale 1M / 10k", m["scan_accepted/1m"], m["scan_accepted/10k"], 1.2, "us",
         ("scan_accepted/1m", "scan_accepted/10k")),
        ("clock tick", m["clock_tick"], m["clock_tick_floor"], 1.5, "us", ("clock_tick", "clock_tick_floor")),
        ("roster", m["roster"], m["roster_floor"], 1.3, "us", ("roster", "roster_floor")),
        ("start-up", statistics.median(station_starts) * 1000, statistics.median(floor_starts) * 1000, 1.15,
         "ms", ("start-up", "start-up_floor")),
        ("memory", statistics.median(station_peaks) / 1024, statistics.median(minimal_peaks) / 1024, 1.2, "MiB",
         None),
        ("day report, 1M rolls", report_ms, report_floor_ms, 1.2, "ms", None),
        ("day report, program", program_ms, report_floor_ms, 1.5, "ms", None),
    ]
    lines = []
    missed = False
    for name, measured, floor, target, unit, counted in cases:
        ratio = measured / floor
        if counted:
            # The verdict is the instructions'; a floor beaten shows a floor
            # that does more than it must, not a fast station.
            ir, ir_floor = counts[counted[0]], counts[counted[1]]
            verdict = ir / ir_floor
            ok = 1.0 <= verdict <= target
            result = "met" if ok else ("floor beaten" if verdict < 1.0 else "missed")
            ir_cells = (instructions_text(ir), instructions_text(ir_floor), f"{verdict:.2f}")
        else:
            ok = ratio <= target
            result = "met" if ok else "missed"
            ir_cells = ("", "", "")
        missed |= not ok
        lines.append((name, f"{measured:.1f} {unit}", f"{floor:.1f} {unit}", f"{ratio:.2f}", *ir_cells,
                      f"<= {target}", result))
    whole = sum(1 for rows, lost, _, _ in bursts if rows == BURST_SCANS and lost == 0)
    burst_ok = whole == BURST_RUNS
    missed |= not burst_ok
    lines.append(("scanner burst", ", ".join(f"{rows} rows {lost} lost" for rows, lost, _, _ in bursts),
                  "typed in " + ", ".join(f"{t:.1f}" for _, _, t, _ in bursts) + " s, stored in "
                  + ", ".join(f"{d:.1f}" for _, _, _, d in bursts) + " s",
                  f"{whole}/{BURST_RUNS} runs", "", "", "", f"{BURST_SCANS} rows, 0 lost, {BURST_RUNS} of {BURST_RUNS}",
                  "met" if burst_ok else "missed"))

    header = ("case", "measured", "floor", "time ratio", "instructions", "floor instructions",
              "instruction ratio", "target", "result")
    table = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    table += ["| " + " | ".join(line) + " |" for line in lines]
    distance, distance_lines = tds_at_distance(m, context)
    frame_note = (f"The start-up's yardstick and the station's first frame, both grabbed offscreen at "
                  f"{frame_width} x {frame_height}: {frame_differing:.4%} of the pixels differ.")
    missed |= any(line[7] == "missed" or line[9] == "missed" for line in distance_lines)
    model, cores, mem = machine()
    elapsed = time.time() - started
    write_doc(table + ["", frame_note, ""] + distance, model, cores, mem, context, elapsed)
    print("\n".join(table + ["", frame_note, ""] + distance))
    print()
    for name, _, _, ratio, _, _, ir_ratio, target, result in lines:
        shown = f"{ir_ratio} in instructions, {ratio} in time" if ir_ratio else ratio
        print(f"{name}: {shown} (target {target}) {result}")
    for line in distance_lines:
        if line[6] != "":
            print(f"scans at {line[0]} per reply: {line[1]} accepted, {line[2]} refused "
                  f"(target {line[6]}) {line[7]}")
        print(f"clock tick at {line[0]} per reply: {line[3]} (target {line[8]}) {line[9]}")
    return 1 if missed else 0


def instructions_text(value):
    return f"{value / 1e6:.2f} M" if value >= 1e6 else f"{value / 1e3:.1f} k"


def ms_text(value):
    return f"{value:.2f} ms" if value < 10 else f"{value:.1f} ms"


def tds_at_distance(m, context):
    """The SQL Server road with every reply of the TDS server delayed: a scan's
    and a clock tick's time, the share of each second the station's two ticks
    hold the screen, and the accepted scans a minute the rest leaves. The
    round trips come from the server's record (context of the micro run): the
    tick's on the screen's thread, and the clock reader's on its own thread
    and connection. The tick's target: it holds the screen for no round trip
    at any delay (no request of its own, and its median below one reply's
    delay)."""
    def trips(what):
        return float(context[f"tds_requests_{what}"])

    accepted_trips, refused_trips, tick_trips = trips("accepted"), trips("refused"), trips("tick")
    read_trips = trips("clock_read")
    for what, floor in (("accepted", "accepted_floor"), ("refused", "refused_floor"),
                        ("clock_read", "tick_floor")):
        if trips(what) != trips(floor):
            log(f"note: the station sends {trips(what)} requests per {what}, its floor {trips(floor)}")
    lines = []
    for delay in TDS_DELAYS:
        if delay == 0:
            accepted_ms = m["scan_accepted_tds/1m"] / 1000
            refused_ms = m["scan_refused_tds/1m"] / 1000
        else:
            accepted_ms = m[f"scan_accepted_tds_delay/{delay}ms"] / 1000
            refused_ms = m[f"scan_refused_tds_delay/{delay}ms"] / 1000
        tick_ms = m[f"clock_tick_tds_delay/{delay}ms"] / 1000
        hold = 2 * tick_ms / 1000  # two ticks a second
        per_minute = 60000 * (1 - hold) / accepted_ms
        target, result = "", ""
        if delay == TDS_TARGET_DELAY:
            # The bounds are the targets' round trips', not the ones measured:
            # a scan that sends more misses on both counts.
            accepted_bound = TDS_TARGET_TRIPS["accepted"] * delay + TDS_TARGET_SLACK
            refused_bound = TDS_TARGET_TRIPS["refused"] * delay + TDS_TARGET_SLACK
            target = (f"{TDS_TARGET_TRIPS['accepted']} and {TDS_TARGET_TRIPS['refused']} round trips; "
                      f"<= {accepted_bound:.0f} ms, <= {refused_bound:.0f} ms")
            within = accepted_ms <= accepted_bound and refused_ms <= refused_bound
            fewest = (accepted_trips <= TDS_TARGET_TRIPS["accepted"]
                      and refused_trips <= TDS_TARGET_TRIPS["refused"])
            result = "met" if within and fewest else "missed"
        tick_target = "0 round trips" + (f", < {delay} ms" if delay > 0 else "")
        tick_ok = tick_trips == 0 and (delay == 0 or tick_ms < delay)
        tick_text = f"{tick_ms * 1000:.1f} us" if tick_ms < 1 else ms_text(tick_ms)
        hold_text = (f"{hold * 100:.4f} %" if hold < 0.0001 else f"{hold * 100:.2f} %" if hold < 0.1
                     else f"{hold * 100:.1f} %")
        lines.append((f"{delay} ms", ms_text(accepted_ms), ms_text(refused_ms), tick_text, hold_text,
                      f"{per_minute:,.0f}",
                      target, result, tick_target, "met" if tick_ok else "missed"))

    def kinds(what):
        return context[f"tds_requests_{what}_kinds"] or "none"

    intro = (f"SQL Server road at a distance: every reply of the TDS server delayed. Requests a scan sends, "
             f"from the server's record (each a round trip): accepted {accepted_trips:g} ({kinds('accepted')}), "
             f"refused {refused_trips:g} ({kinds('refused')}); a clock tick {tick_trips:g} on the screen's "
             f"thread ({kinds('tick')}): it takes the latest answer of the station's clock reader, which "
             f"reads the server's clock every half second on a thread and connection of its own, "
             f"{read_trips:g} a read ({kinds('clock_read')}). The floor sends {trips('accepted_floor'):g}, "
             f"{trips('refused_floor'):g}, and {trips('tick_floor'):g} for a read of the clock.")
    header = ("delay per reply", f"scan accepted ({accepted_trips:g} round trips)",
              f"scan refused ({refused_trips:g})", f"clock tick ({tick_trips:g})",
              "ticks' hold of each second", "accepted scans a minute", "scan target", "scan result",
              "tick target", "tick result")
    table = [intro, "", "| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    table += ["| " + " | ".join(line) + " |" for line in lines]
    return table, lines


def write_doc(table, model, cores, mem, context, elapsed):
    path = os.path.join(ROOT, "docs", "benchmarks.md")
    with open(path) as f:
        doc = f.read()
    begin, end = "<!-- results -->", "<!-- /results -->"
    head, rest = doc.split(begin, 1)
    _, tail = rest.split(end, 1)
    body = [begin, "",
            f"Machine: {cores} cores (`nproc`), {model}, {mem:.0f} GiB memory; "
            f"{platform.system()} {platform.release()}; Google Benchmark {context.get('library_version', '')}, "
            f"library build type {context.get('library_build_type', '?')}. "
            f"The whole run took {elapsed / 60:.1f} minutes.", "", *table, "", end]
    with open(path, "w") as f:
        f.write(head + "\n".join(body) + tail)


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The polling loop on a real pseudo-terminal against busim: turn lengths and CPU.

Runs ostrel (offscreen) twice for SECONDS each: once with every device silent,
once with every counter answering at once. Turn length is read from busim's log
(the time between status rows to keypad 255); CPU from /proc/PID/stat.
Usage: bench_loop.py [BUILD_BIN_DIR] [SECONDS]
"""
import os, re, signal, statistics, subprocess, sys, tempfile, time

bin_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../../build/bin")
seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 60.0
ticks = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / ticks


def run(label, answers):
    work = tempfile.mkdtemp(prefix="bench_loop_")
    args = [os.path.join(bin_dir, "busim"), "--log", os.path.join(work, "bus.log")]
    for a in answers:
        args += ["--answer", a]
    busim = subprocess.Popen(args, stdout=subprocess.PIPE, stdin=subprocess.PIPE, text=True)
    device = busim.stdout.readline().split()[-1]
    os.makedirs(os.path.join(work, "cfg/ostrel"))
    with open(os.path.join(work, "cfg/ostrel/ostrel.conf"), "w") as f:
        f.write(f"[PORTS]\nCOM2={device}\n")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_CONFIG_HOME=os.path.join(work, "cfg"))
    os.makedirs(os.path.join(work, "data"))
    ostrel = subprocess.Popen([os.path.join(bin_dir, "ostrel"), "--dir", os.path.join(work, "data")], env=env,
                              stderr=subprocess.DEVNULL)
    time.sleep(5.5)  # the automatic Start comes 5 s after start-up
    c0, t0 = cpu_seconds(ostrel.pid), time.monotonic()
    time.sleep(seconds)
    c1, t1 = cpu_seconds(ostrel.pid), time.monotonic()
    ostrel.send_signal(signal.SIGTERM)
    ostrel.wait(10)
    busim.send_signal(signal.SIGTERM)
    busim.wait(10)
    rows = []
    for line in open(os.path.join(work, "bus.log")):
        m = re.match(r"T=(\d+) RX \\x02FFEE", line)
        if m:
            rows.append(int(m.group(1)))
    turns = [b - a for a, b in zip(rows, rows[1:])]
    return label, 100.0 * (c1 - c0) / (t1 - t0), turns


for label, answers in (("all silent", []), ("counters answer at once", [f"{n}=XX:000000000" for n in range(1, 16)])):
    label, cpu, turns = run(label, answers)
    early = turns[:28] if label == "all silent" else turns
    print(f"{label}: CPU {cpu:.2f}% of one core over {seconds:.0f} s")
    if early:
        print(f"  turns measured {len(early)}: median {statistics.median(early)} ms, "
              f"min {min(early)} ms, max {max(early)} ms")
    if label == "all silent" and len(turns) > 40:
        late = turns[35:]
        print(f"  after every counter missed two polls: median {statistics.median(late)} ms "
              f"(min {min(late)}, max {max(late)})")

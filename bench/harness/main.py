"""./run bench: every comparison, side by side in one run, into one report.

    bench/run BUILD_DIR [--smoke] [--rounds N] [--only CASE,...]

--smoke: one recorded round, no warm-up, the 20-line order and short loops; the
report goes to BUILD_DIR/bench/smoke-RESULTS.md instead of bench/RESULTS.md.
Exits non-zero when any run of any side fails.
"""

import argparse
import shutil
import signal
import sys
from pathlib import Path

import dialog_case
import load
import measure
import orders
import render_case
import services_case
import show_case
import startup_case
from environment import ROOT, Environment
from plan import Plan
from results import Report

CASES = {"render": render_case, "services": services_case, "startup": startup_case, "show": show_case,
         "dialog": dialog_case}


def main(argv):
    # A run ended from outside (a test's time limit) still stops its servers.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    parser = argparse.ArgumentParser(prog="bench/run")
    parser.add_argument("build", type=Path)
    parser.add_argument("--smoke", action="store_true")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--only", default=",".join(CASES))
    args = parser.parse_args(argv)
    build = args.build.resolve()
    name = "smoke" if args.smoke else "full"
    work = build / "bench" / f"work-{name}"
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    env = Environment(build, build / f"var-bench-{name}")
    plan = Plan(build=build, work=work, env=env,
                rounds=1 if args.smoke else args.rounds, warmup=0 if args.smoke else 1,
                sizes=orders.ORDER_SIZES[:1] if args.smoke else orders.ORDER_SIZES,
                calls=20 if args.smoke else 2000, smoke=args.smoke)
    report = Report("Benchmarks" + (" (smoke run: one round, not figures)" if args.smoke else ""))
    report.table("How it is measured", [], [], [
        f"every comparison runs its sides in turn, A B A B …: {plan.warmup} unrecorded round(s), then "
        f"{plan.rounds} recorded; a ratio is the median of the per-round ratios",
        "rendering and start-up time whole processes (start, connect, query, lay out, write, exit); "
        "service loops time the calls inside one process",
        "peak memory: the kernel's peak resident size of the process (wait4), or for a program of several "
        "processes the peak sum of their proportional set sizes, sampled every 5 ms",
        "a private PostgreSQL 15 on a Unix socket, loaded with the demo company and the benchmark's "
        "orders (Thai product names, ids from 900001)"])
    failures = []
    try:
        env.start(["pg", "ftp", "http"])
        env.load_demo()
        for case in args.only.split(","):
            try:
                CASES[case].run(plan, report)
            except measure.RunFailed as failure:
                failures.append(str(failure))
                report.table(f"{case}: FAILED", [], [], [str(failure)])
    finally:
        env.stop()
    text = report.text()
    print(text)
    target = build / "bench" / "smoke-RESULTS.md" if args.smoke else ROOT / "bench" / "RESULTS.md"
    report.write(target, keep=() if args.smoke else (load.HEADING,))
    print(f"bench: report written to {target}", file=sys.stderr)
    for failure in failures:
        print(f"bench: FAILED: {failure}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

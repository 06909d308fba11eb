"""Start-up: a host loading the library with its four arguments until the
company module is ready, against a raw libpq program making the same two
connections and start-up queries. Both run in a program folder holding the
kind and server files, as whole processes."""

import measure
from results import megabytes, ratio, seconds

HOST_ARGS = ["12", "7", "shop01", "abc"]  # menu 12 (sales order), user 7, the demo database
RAW = "raw libpq"
OURS = "library start-up"
MAX_RATIO = 1.25  # ours / raw


def run(plan, report):
    folder = plan.env.program_folder(plan.work / "program")
    env = plan.env.client_env()
    raw = plan.built("bench/bench-raw-startup")
    ours = plan.built("bench/bench-startup")
    sides = [measure.Side(RAW, lambda _d: [raw, *HOST_ARGS], cwd=folder, env=env)]
    notes = [f"ratio = our wall time / raw wall time per round (target ≤ {MAX_RATIO:.2f}×)"]
    library = plan.built("src/libjrxlib.so")
    if ours and library:
        # A start-up that fails shows a message box and waits: the time limit ends it.
        sides.append(measure.Side(OURS, lambda _d: [ours, *HOST_ARGS], cwd=folder, timeout_s=60,
                                  env=dict(env, JRX_BENCH_LIBRARY=str(library))))
    else:
        notes.append("our side is not measured: bench-startup or libjrxlib.so is not built")
    samples = measure.alternate(sides, plan.rounds, plan.warmup, plan.work / "startup")
    if ours and library:
        versus = measure.median_ratio(samples[OURS], samples[RAW])
        report.target(f"start-up: ours / raw ≤ {MAX_RATIO}×", ratio(versus), versus <= MAX_RATIO)
    rows = [[side.name, seconds(measure.median(samples[side.name])),
             megabytes(measure.median(samples[side.name], "peak_kb")),
             ratio(versus) if side.name == OURS else ""]
            for side in sides]
    report.table("Start-up until the company module is ready",
                 ["side", "median wall", "peak memory", "ours / raw"], rows, notes)

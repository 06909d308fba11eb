"""Running one side of a comparison and measuring it.

Each run is a whole process: wall time from start to exit, and peak memory.
Peak memory is the larger of the kernel's own peak resident size of the
process (wait4's ru_maxrss, exact for one process) and the largest sum of the
proportional set sizes (PSS: shared pages divided among their sharers) of the
process and its descendants, sampled every few milliseconds. A browser works in
several processes at once; ru_maxrss gives only the largest of them, and a sum
of plain resident sizes would count every shared library once per process.
"""

import os
import statistics
import subprocess
import threading
import time
from dataclasses import dataclass, field
from pathlib import Path
from typing import Callable, Optional

SAMPLE_INTERVAL_S = 0.005


class RunFailed(Exception):
    pass


@dataclass
class Sample:
    wall_s: float
    peak_kb: int
    stdout: str
    value: float = 0.0  # what the comparison ranks: wall time unless the side says otherwise


@dataclass
class Side:
    """One program of a comparison. `command(round_dir)` gives the command line
    for a run whose private files live in round_dir (made fresh for each run);
    `check(round_dir, sample)` raises RunFailed when the run produced nothing
    usable; `value(sample)` picks the figure compared (default: wall time).
    A side of several processes (`multi_process`) has its memory sampled; for
    one process the kernel's peak resident size says it all, and sampling
    would only slow the run being timed."""
    name: str
    command: Callable[[Path], list]
    cwd: Optional[Path] = None
    env: dict = field(default_factory=dict)
    check: Optional[Callable[[Path, Sample], None]] = None
    value: Optional[Callable[[Sample], float]] = None
    timeout_s: float = 600.0
    multi_process: bool = False


def _children(pid):
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            return [int(p) for p in f.read().split()]
    except OSError:
        return []


def _pss_kb(pid):
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            if line.startswith("Pss:"):
                return int(line.split()[1])
    return 0


def _tree_pss_kb(root):
    total, stack = 0, [root]
    while stack:
        pid = stack.pop()
        try:
            total += _pss_kb(pid)
        except (OSError, IndexError, ValueError):
            continue  # the process ended meanwhile
        stack.extend(_children(pid))
    return total


def run_once(side: Side, run_dir: Path) -> Sample:
    run_dir.mkdir(parents=True, exist_ok=True)
    env = dict(os.environ)
    env.update(side.env)
    out_path, err_path = run_dir / "stdout.txt", run_dir / "stderr.txt"
    command = [str(part) for part in side.command(run_dir)]
    with open(out_path, "wb") as out, open(err_path, "wb") as err:
        start = time.perf_counter()
        process = subprocess.Popen(command, cwd=side.cwd or run_dir, env=env,
                                   stdin=subprocess.DEVNULL, stdout=out, stderr=err)
        peak = [0]
        done = threading.Event()

        def sample():
            while not done.wait(SAMPLE_INTERVAL_S):
                peak[0] = max(peak[0], _tree_pss_kb(process.pid))

        sampler = threading.Thread(target=sample, daemon=True)
        if side.multi_process:
            sampler.start()
        timer = threading.Timer(side.timeout_s, process.kill)
        timer.start()
        _, status, usage = os.wait4(process.pid, 0)
        wall = time.perf_counter() - start
        timer.cancel()
        done.set()
        if side.multi_process:
            sampler.join()
        process.returncode = os.waitstatus_to_exitcode(status)
    stdout = out_path.read_text(errors="replace")
    if process.returncode != 0:
        tail = err_path.read_text(errors="replace").strip().splitlines()[-5:]
        raise RunFailed(f"{side.name}: exit code {process.returncode}: {' / '.join(tail)}\n"
                        f"  command: {' '.join(command)}")
    result = Sample(wall_s=wall, peak_kb=max(usage.ru_maxrss, peak[0]), stdout=stdout)
    result.value = side.value(result) if side.value else wall
    if side.check:
        side.check(run_dir, result)
    return result


def alternate(sides, rounds, warmup, work_dir: Path):
    """Runs the sides in turn, A B C A B C ..., `warmup` rounds unrecorded and
    then `rounds` recorded. Returns {side name: [Sample per recorded round]}."""
    samples = {side.name: [] for side in sides}
    for round_no in range(warmup + rounds):
        for side in sides:
            sample = run_once(side, work_dir / side.name / f"run{round_no}")
            if round_no >= warmup:
                samples[side.name].append(sample)
    return samples


def median_ratio(numerators, denominators):
    """The median of the per-round ratios, so that both sides of each ratio ran
    back to back under the same machine load."""
    return statistics.median(n.value / d.value for n, d in zip(numerators, denominators))


def median(samples, attribute="value"):
    return statistics.median(getattr(s, attribute) for s in samples)

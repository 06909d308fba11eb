"""The company module's services in a loop against the raw libpq loop that
sends the same statements as prepared statements over one socket."""

import re

import measure
import orders
from results import ratio

SERVICES = ("GetPrice", "GetTaxRate", "NextDocNo", "PeriodCanModify", "UpdateProductOnHand")
RAW = "raw libpq"
OURS = "TDM"
# The period lock reads rows its query keeps, a microsecond a call: its loop
# makes a hundred times the calls, so that it lasts as long as the others
# and timer and clock-speed noise stay small beside it.
CALLS_SCALE = {"PeriodCanModify": 100}


def _calls(plan, service):
    return plan.calls * CALLS_SCALE.get(service, 1)


def _loop_seconds(sample):
    found = re.search(r"seconds=([0-9.]+) calls=(\d+)", sample.stdout)
    if not found:
        raise measure.RunFailed(f"no loop timing in: {sample.stdout.strip()[:200]}")
    return float(found.group(1))


def _side(name, program, plan, service):
    fixture = [arg for key, value in orders.SERVICE_FIXTURE.items() for arg in (f"--{key}", value)]

    def command(_run_dir):
        return [program, "--server", plan.env.socket_dir, "--port", 5432, "--database", plan.env.company_db,
                "--service", service, "--calls", _calls(plan, service), *fixture]
    return measure.Side(name, command, cwd=plan.env.program_folder(plan.work / "program"),
                        env=plan.env.client_env(), value=_loop_seconds, timeout_s=120)


def run(plan, report):
    raw = plan.built("bench/bench-raw-services")
    ours = plan.built("bench/bench-services")
    notes = [f"{plan.calls} calls per timed loop ({plan.calls * CALLS_SCALE['PeriodCanModify']} for "
             "PeriodCanModify) after one untimed call; ratio = raw loop time / our loop time per round "
             "(target ≥ 0.80)"]
    if not ours:
        notes.append("our side is not measured: bench-services is not built (the company module is missing)")
    rows = []
    for service in SERVICES:
        sides = [_side(RAW, raw, plan, service)] + ([_side(OURS, ours, plan, service)] if ours else [])
        samples = measure.alternate(sides, plan.rounds, plan.warmup, plan.work / "services" / service)
        calls = _calls(plan, service)
        raw_rate = calls / measure.median(samples[RAW])
        if ours:
            our_rate = calls / measure.median(samples[OURS])
            versus = measure.median_ratio(samples[RAW], samples[OURS])
            rows.append([service, f"{raw_rate:,.0f}", f"{our_rate:,.0f}", ratio(versus)])
            report.target(f"{service}: raw / ours ≥ 0.80", ratio(versus), versus >= 0.8)
        else:
            rows.append([service, f"{raw_rate:,.0f}", "", ""])
    report.table("Service calls against the wire's minimum",
                 ["service", "raw calls/s", "our calls/s", "raw / ours"], rows, notes)

"""bench/run BUILD_DIR load: hundreds of tills at once, through the transaction
pooler and straight to the server.

    bench/run BUILD_DIR load [--tills 300] [--sales 50] [--pool 20] [--rounds 1]

Each till is a host process (bench-till-load) that starts the library and makes
its sales one after another: a document number, a stock line of one piece of a
product that may not go negative, and that piece's amount on a customer's
balance. The stock on hand is 90 % of what the tills ask for, so the
no-negative rule has to refuse the rest. Both sides run against the same
server, whose max_connections fits every till's two sessions; the pooled side
goes through PgBouncer in transaction mode with a pool of --pool server
connections per database and JRX_DB_POOLER=transaction. Sides alternate,
pooled first, --rounds times.

What is checked, per run: every number distinct and as many as were drawn;
the stock and balance rows agree with the sales the tills report (a lost
update would leave them apart); the stock never below zero and the refusals
exactly what the stock could not cover; no "too many clients". The section it
writes replaces its own in bench/RESULTS.md and leaves the rest as it is.
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import threading
import time
from pathlib import Path

import orders
from environment import ROOT, Environment
from results import replace_section

HEADING = "Hundreds of tills through a transaction pooler"
DOC_CODE = "LOADT"
BRANCH = "LOAD"
WAREHOUSE = 1
UNIT = 990001
CUSTOMER = orders.BASE_ID + 1
SALE_DATE = "2026-06-15"
STOCK_SHARE = 0.9


def arrange(env, stock):
    env.psql(env.company_db, f"""
        delete from documentno where id = {UNIT};
        insert into documentno (id, code, docyear, prefix, lastno, documentlength, autorun)
            values ({UNIT}, '{DOC_CODE}', 2026, 'L', 0, 10, 'Y');
        insert into product (id, code, negative) values ({UNIT}, 'LOAD{UNIT}', 'N') on conflict do nothing;
        insert into productunits (id, product, unitname, fraction, stockunitflag, barcode)
            values ({UNIT}, {UNIT}, 'ชิ้น', 1, 'Y', 'L{UNIT}') on conflict do nothing;
        delete from productonhand where branchcode = '{BRANCH}';
        insert into productonhand values ('{BRANCH}', {WAREHOUSE}, {UNIT}, {UNIT}, 2026, 6, {stock});
        delete from customerbalance where branchcode = '{BRANCH}';
    """)


def sessions_opened(env):
    """Sessions the server has opened on the two databases since it started."""
    return int(env.psql("postgres", "select coalesce(sum(sessions), 0) from pg_stat_database "
                        f"where datname in ('jrx_config_mkp', '{env.company_db}')").strip())


class ConnectionSampler:
    """The largest number of server sessions on the two databases seen while it runs."""

    def __init__(self, env):
        self.env, self.peak, self._stop = env, 0, threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)

    def _run(self):
        while not self._stop.is_set():
            try:
                count = int(self.env.psql("postgres", "select count(*) from pg_stat_activity "
                                          f"where datname in ('jrx_config_mkp', '{self.env.company_db}')").strip())
                self.peak = max(self.peak, count)
            except (RuntimeError, ValueError):
                pass  # the server is busy refusing; the next sample tells
            self._stop.wait(0.2)

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *_):
        self._stop.set()
        self._thread.join()


def run_side(args, env, program, folder, pooled, work):
    stock = int(args.tills * args.sales * STOCK_SHARE)
    arrange(env, stock)
    # A pooler started afresh holds no server connection of an earlier side.
    env.start(["pgbouncer"])
    extra = {"JRX_DB_POOLER": "transaction" if pooled else "none"}
    client_env = dict(os.environ, **env.client_env(), **extra)
    command = [str(program), "--database", env.company_db, "--doccode", DOC_CODE, "--date", SALE_DATE,
               "--branch", BRANCH, "--warehouse", str(WAREHOUSE), "--unit", str(UNIT),
               "--customer", str(CUSTOMER), "--sales", str(args.sales)]
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    opened_before = sessions_opened(env)
    tills = []
    with ConnectionSampler(env) as sampler:
        started = time.monotonic()
        for index in range(args.tills):
            out = open(work / f"till-{index}.out", "w")
            tills.append((subprocess.Popen(command, cwd=folder, env=client_env, stdout=out,
                                           stderr=subprocess.DEVNULL), out))
        codes = []
        for process, out in tills:
            try:
                codes.append(process.wait(timeout=900))
            except subprocess.TimeoutExpired:
                process.kill()
                codes.append(process.wait())
            out.close()
        wall = time.monotonic() - started
    opened = sessions_opened(env) - opened_before

    numbers, posted, refused, errors, too_many = [], 0, 0, [], 0
    for index in range(args.tills):
        for line in (work / f"till-{index}.out").read_text(errors="replace").splitlines():
            kind, _, text = line.partition(" ")
            if kind == "number":
                numbers.append(text)
            elif kind == "posted":
                posted += 1
            elif kind == "refused":
                refused += 1
            elif kind == "error" or (kind == "box" and "ติดลบ" not in text):
                errors.append(text)  # a refusal's box is expected; any other is not
            too_many += "too many clients" in text
    on_hand = float(env.psql(env.company_db, "select coalesce(sum(quantity), 0) from productonhand "
                             f"where branchcode = '{BRANCH}'").strip())
    balance = float(env.psql(env.company_db, "select coalesce(sum(balance), 0) from customerbalance "
                             f"where branchcode = '{BRANCH}'").strip())
    return {
        "wall": wall, "failed": sum(1 for code in codes if code != 0), "numbers": len(numbers),
        "duplicates": len(numbers) - len(set(numbers)), "posted": posted, "refused": refused,
        "stock": stock, "on_hand": on_hand, "balance": balance,
        "lost_stock": round((stock - posted) - on_hand), "lost_balance": round(posted - balance),
        "errors": errors, "too_many": too_many, "peak": sampler.peak, "opened": opened,
        "asked": args.tills * args.sales,
    }


def row(name, r):
    rule = "held" if r["on_hand"] >= 0 and r["refused"] == r["asked"] - r["stock"] else "**broken**"
    return [name, f"{r['wall']:.1f} s", f"{r['asked'] / r['wall']:,.0f}", r["failed"],
            f"{r['numbers']:,}", r["duplicates"], f"{r['posted']:,} / {r['refused']:,}",
            f"{r['lost_stock']} / {r['lost_balance']}", f"{rule} (on hand {r['on_hand']:g})",
            r["too_many"], r["peak"], r["opened"]]


def section(args, results, revision):
    columns = ["side", "wall", "sales/s", "tills failed", "numbers", "duplicates", "posted / refused",
               "lost updates (stock / balance)", "no-negative rule", "\"too many clients\"",
               "server sessions (peak)", "server sessions opened"]
    lines = [f"## {HEADING}", "",
             f"Run {time.strftime('%Y-%m-%d %H:%M', time.gmtime())} UTC; sources at {revision}. "
             f"{args.tills} tills (host processes) at once, {args.sales} sales each; one server "
             f"(max_connections {args.tills * 2 + 50}) for both sides.", "",
             "| " + " | ".join(columns) + " |", "|" + "|".join("---" for _ in columns) + "|"]
    for name, r in results:
        lines.append("| " + " | ".join(str(cell) for cell in row(name, r)) + " |")
    lines += ["",
              f"- a sale: NextDocNo, UpdateProductOnHand of one piece of a product that may not go negative, "
              f"then UpdateCustomerBalance of 1; stock on hand {int(STOCK_SHARE * 100)} % of the pieces asked, "
              "so the rest must be refused",
              "- wall: from the first till's start to the last till's exit, start-up of every till included; "
              "sales/s: the sales asked over that time",
              "- lost updates: stock on hand against the stock less the sales posted, balance against the "
              "sales posted; the rule held when nothing is below zero and the refusals are exactly what the "
              "stock could not cover",
              f"- pooled: PgBouncer in transaction mode, a pool of {args.pool} server connections per database, "
              "JRX_DB_POOLER=transaction; direct: each till's two sessions on the server",
              "- server sessions: on the configuration and company databases; peak sampled from "
              "pg_stat_activity every 200 ms, opened: pg_stat_database's sessions over the run", ""]
    pairs = zip(results[0::2], results[1::2])
    ratios = [f"{(a['asked'] / a['wall']) / (b['asked'] / b['wall']):.2f}×" for (_, a), (_, b) in pairs]
    lines.insert(-1, f"- pooled / direct sales per second, round by round: {', '.join(ratios)}; the sides of "
                     "a round run back to back, and rounds spread with whatever else the machine runs")
    for name, r in results:
        for error in sorted(set(r["errors"]))[:3]:
            lines.append(f"- {name}: a till reported: {error[:200]}")
    return "\n".join(lines).rstrip() + "\n"


def main(argv):
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    parser = argparse.ArgumentParser(prog="bench/run BUILD_DIR load")
    parser.add_argument("build", type=Path)
    parser.add_argument("--tills", type=int, default=300)
    parser.add_argument("--sales", type=int, default=50)
    parser.add_argument("--pool", type=int, default=20)
    parser.add_argument("--rounds", type=int, default=1)
    parser.add_argument("--report", type=Path, default=ROOT / "bench" / "RESULTS.md")
    args = parser.parse_args(argv)
    build = args.build.resolve()
    program = build / "bench" / "bench-till-load"
    if not program.is_file():
        print(f"bench: {program} is not built", file=sys.stderr)
        return 2
    work = build / "bench" / "work-load"
    env = Environment(build, build / "var-bench-load")
    os.environ["JRX_PG_MAX_CONNECTIONS"] = str(args.tills * 2 + 50)
    os.environ["JRX_PGBOUNCER_POOL"] = str(args.pool)
    os.environ["JRX_PGBOUNCER_MAX_CLIENTS"] = str(args.tills * 2 + 50)
    results = []
    try:
        env.start(["pg", "pgbouncer"])
        env.load_demo()
        pooled_folder = env.program_folder(work / "program-pooled")
        (pooled_folder / "Server.Dat").write_text(env.values["JRX_PGBOUNCER_SOCKET_DIR"] + "\n")
        direct_folder = env.program_folder(work / "program-direct")
        for round_no in range(args.rounds):
            for name, folder, pooled in (("pooled", pooled_folder, True), ("direct", direct_folder, False)):
                print(f"bench: load round {round_no + 1}, {name}", file=sys.stderr)
                results.append((name, run_side(args, env, program, folder, pooled,
                                               work / f"{name}-{round_no}")))
    finally:
        env.stop()
    revision = subprocess.run(["git", "-C", str(ROOT), "describe", "--always", "--dirty"],
                              capture_output=True, text=True).stdout.strip()
    text = section(args, results, revision)
    print(text)
    replace_section(args.report, HEADING, text)
    print(f"bench: section written to {args.report}", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

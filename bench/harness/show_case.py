"""The print dialog's show step for the demo company's 1-page and 3-page sales
orders, from the call to the visible dialog, with the private FTP server and
HTTP recorder, split by phase so the slowest one shows."""

import os
import re
import statistics

import measure
from environment import ROOT
from results import seconds

ORDERS = (("SO6900003", 1), ("SO6900002", 3))  # demo orders and their printed pages
FORM_CODE = "SO01"
# Call to visible dialog, in seconds, per order.
TARGET_S = {"SO6900003": 0.080, "SO6900002": 0.120}
# The show step as it stood before the library was split in two, measured by
# this case (median of 5 recorded rounds) at that commit; the first
# DocPrintForm of a process may take at most BASELINE_SLACK times as long.
BASELINE_COMMIT = "48b9fe1"
BASELINE_S = {"SO6900003": 0.117, "SO6900002": 0.171}
BASELINE_SLACK = 1.1
# (phase, from mark, to mark); marks are seconds after the call (see show_step.cpp).
PHASES = (("dialog set-up, queries and preparation", None, "pdf_begin"),
          ("PDF", "pdf_begin", "pdf_end"),
          ("JPEG pages", "pdf_end", "jpeg_end"),
          ("FTP settings, connect and login", "jpeg_end", "ftp_connected"),
          ("FTP uploads", "ftp_connected", "ftp_end"),
          ("mail request sent", "ftp_end", "request"),
          ("until the dialog is visible", "request", "visible"))


def _marks(sample):
    return {key: float(value) for key, value in re.findall(r"(\w+)=([0-9.-]+)", sample.stdout)}


def point_services_at_private_servers(env, mail_host=None):
    """The company's FTP server and mail endpoint: the run's own, or another
    mail endpoint ("host:port")."""
    v = env.values
    env.psql(env.company_db,
             f"update ftpconfig set ftphost = '{v['JRX_FTP_HOST']}', ftpport = {v['JRX_FTP_PORT']}, "
             f"ftpuser = '{v['JRX_FTP_USER']}', ftppassword = '{v['JRX_FTP_PASSWORD']}' "
             "where ftptype = 'APPROVEDTOFTP';\n"
             f"update ftpconfig set ftphost = '{mail_host or v['JRX_HTTP_HOST'] + ':' + v['JRX_HTTP_PORT']}' "
             "where ftptype = 'APPROVEDTOMAIL';\n")


def program_folder(plan):
    """The host's working folder, with the shipped templates."""
    folder = plan.env.program_folder(plan.work / "program")
    if not (folder / "templates").exists():
        os.symlink(ROOT / "templates", folder / "templates")
    return folder


def run(plan, report):
    program = plan.built("bench/bench-show")
    if not program:
        report.table("Show step of the print dialog", [], [], ["not measured: bench-show is not built"])
        return
    point_services_at_private_servers(plan.env)
    folder = program_folder(plan)
    rows = []
    for docno, pages in ORDERS[:1] if plan.smoke else ORDERS:
        side = measure.Side(
            f"show {docno}", lambda run_dir: [program, "--database", plan.env.company_db, "--form", FORM_CODE,
                                              "--doc", docno, "--approval-dir", run_dir / "approval"],
            cwd=folder, env=dict(plan.env.client_env(), JRX_FTP_CA_FILE=plan.env.values["JRX_FTP_CA_FILE"]),
            timeout_s=120,
            value=lambda sample: _marks(sample)["visible"])
        host = _first_print_side(plan, folder, docno)
        all_samples = measure.alternate([side] + ([host] if host else []), plan.rounds, plan.warmup,
                                        plan.work / "show" / docno)
        samples = all_samples[side.name]
        marks = [_marks(sample) for sample in samples]
        for phase, start, end in PHASES:
            seen = all(end in m and (start is None or start in m) for m in marks)
            took = (seconds(statistics.median(m[end] - (m[start] if start else 0) for m in marks))
                    if seen else "not seen")
            rows.append([f"{docno} ({pages} p.)", phase, took])
        visible = statistics.median(m["visible"] for m in marks)
        rows.append([f"{docno} ({pages} p.)", "**call to visible dialog**", seconds(visible)])
        report.target(f"show step, {pages}-page order {docno}: call to visible dialog ≤ {seconds(TARGET_S[docno])}",
                      seconds(visible), visible <= TARGET_S[docno])
        if host:
            first = statistics.median(_marks(sample)["request"] for sample in all_samples[host.name])
            rows.append([f"{docno} ({pages} p.)", "first DocPrintForm of a host, call to mail request sent",
                         seconds(first)])
            _first_print_target(report, docno, first)
    report.table("Show step of the print dialog (DocPrintForm to visible dialog)", ["order", "phase", "median"],
                 rows, ["phases are read from the approval files' birth and change times and from the times of "
                        "the network layer's log lines; the database layer logs no statements, so the show "
                        "step's queries are counted with the preparation",
                        "the first page images (up to four) are drawn before the PDF is begun and encoded while "
                        "it is written, so their drawing counts with the preparation and the JPEG phase is mostly "
                        "the writing of their files",
                        "FTP over explicit TLS to the private server, its certificate trusted through "
                        "JRX_FTP_CA_FILE",
                        "first DocPrintForm of a host: bench-first-print loads libjrxlib.so as a host does and "
                        "calls the exported DocPrintForm, which loads libjrxlib-ui.so first; timed to the mail "
                        "request's log line (the dialog shows a millisecond or two later), alternating with "
                        "the show step above",
                        f"the first-DocPrintForm targets compare with the show step's medians at {BASELINE_COMMIT}: "
                        + ", ".join(f"{docno} {seconds(value)}" for docno, value in BASELINE_S.items())
                        + "; those come from another run, so a difference in the machine's load shows in them"])


def _first_print_side(plan, folder, docno):
    """A host loading libjrxlib.so and calling DocPrintForm, which loads the
    UI library: what the first print dialog of a process costs."""
    program, library = plan.built("bench/bench-first-print"), plan.built("src/libjrxlib.so")
    if not program or not library:
        return None
    approval = plan.work / "show" / f"first-print-{docno}"  # rewritten by every run
    approval.mkdir(parents=True, exist_ok=True)
    return measure.Side(
        f"first print {docno}", lambda run_dir: [program, "12", "7", plan.env.company_db, "X"], cwd=folder,
        env=dict(plan.env.client_env(), JRX_FTP_CA_FILE=plan.env.values["JRX_FTP_CA_FILE"],
                 JRX_BENCH_LIBRARY=str(library), JRX_BENCH_FORM=FORM_CODE, JRX_BENCH_DOC=docno,
                 JRX_APPROVAL_DIR=str(approval), JRX_UNATTENDED="yes"),
        timeout_s=120, value=lambda sample: _marks(sample)["request"])


def _first_print_target(report, docno, first):
    report.target(f"first DocPrintForm of a host, {docno}: ≤ {BASELINE_SLACK}× the show step at {BASELINE_COMMIT} "
                  f"({seconds(BASELINE_S[docno])})", f"{seconds(first)} ({first / BASELINE_S[docno]:.2f}×)",
                  first <= BASELINE_SLACK * BASELINE_S[docno])

"""The print dialog as a host meets it, apart from the show step's phases:
its cost on a long layout against the render tool on the same layout, and
the host's memory when one process opens it a thousand times, with the mail
endpoint up and with it down."""

import socket

import measure
import show_case
from results import megabytes, ratio, seconds

LONG_FORM = "SO98"  # form codes of their own, so the demo's layouts stay as they are
LONG_TEMPLATE = "long_layout.xml"
LONG_ROWS = 5000
MAX_LONG_RATIO = 2.0  # DocPrintForm / jrx-render PDF, whole process
RENDER = "jrx-render: PDF"
DIALOG = "DocPrintForm"

MEMORY_FORM, MEMORY_DOC = show_case.FORM_CODE, "SO6900003"  # the demo's 1-page order
MEMORY_MARKS = (10, 100, 1000)
SMOKE_MARKS = (10, 20)
MAX_GROWTH_KB = 20 * 1024  # from the first mark to the last
VARIED_FORM = "SO97"
VARIED_TEMPLATE = "varied_lines.xml"
VARIED_LINES = 40


def _long_layout():
    """A master band a page tall over LONG_ROWS rows: one page per row."""
    return f"""<report version="1" units="mm" title="long [DOCNO]">
  <page width="210" height="297" orientation="portrait" marginLeft="10" marginTop="10" marginRight="10" marginBottom="10"/>
  <queries>
    <query name="Pages"><sql>select n, 'สินค้า ' || n as name from generate_series(1, {LONG_ROWS}) n</sql></query>
  </queries>
  <masterData name="Page" dataset="Pages" height="277">
    <text x="0" y="0" width="150" height="10">เอกสาร [DOCNO] หน้า [&lt;Pages."n"&gt;] จาก {LONG_ROWS}</text>
    <text x="0" y="20" width="150" height="10">[&lt;Pages."name"&gt;]</text>
  </masterData>
</report>
"""


def _register_form(plan, form, template):
    """The template as the one layout of the form code."""
    plan.env.psql(plan.env.company_db,
                  f"delete from systemform where formcode = '{form}.fr3';\n"
                  "insert into systemform (id, formcode, formdesc, frfname, showprintpreview, formorderno) "
                  f"select coalesce(max(id), 0) + 1, '{form}.fr3', '{template}', '{template}', 'N', 1 "
                  "from systemform;\n")


def _host_env(plan, approval, **extra):
    return dict(plan.env.client_env(), JRX_FTP_CA_FILE=plan.env.values["JRX_FTP_CA_FILE"],
                JRX_BENCH_LIBRARY=str(plan.built("src/libjrxlib.so")), JRX_APPROVAL_DIR=str(approval),
                JRX_UNATTENDED="yes", **extra)


def _until_request(sample):
    """bench-first-print: from its start to the mail request, which the
    dialog shows right after; its unattended closing is left out."""
    marks = dict(pair.split("=", 1) for pair in sample.stdout.split() if "=" in pair)
    return float(marks["loaded"]) + float(marks["request"])


def _long_layout_table(plan, report, folder):
    render, host = plan.built("tools/jrx-render"), plan.built("bench/bench-first-print")
    if not render or not host:
        report.table("Print dialog on a long layout", [], [], ["not measured: jrx-render or bench-first-print "
                                                               "is not built"])
        return
    (folder / LONG_TEMPLATE).write_text(_long_layout())
    _register_form(plan, LONG_FORM, LONG_TEMPLATE)
    approval = plan.work / "dialog" / "long-approval"  # rewritten by every run
    approval.mkdir(parents=True, exist_ok=True)
    sides = [measure.Side(RENDER, lambda run_dir: [render, folder / LONG_TEMPLATE, "--library",
                                                   f"12 7 {plan.env.company_db}", "--docno", MEMORY_DOC,
                                                   "--pdf", run_dir / "out.pdf"],
                          cwd=folder, env=plan.env.client_env(), timeout_s=300),
             measure.Side(DIALOG, lambda run_dir: [host, "12", "7", plan.env.company_db, "X"], cwd=folder,
                          env=_host_env(plan, approval, JRX_BENCH_FORM=LONG_FORM, JRX_BENCH_DOC=MEMORY_DOC),
                          timeout_s=600, value=_until_request)]
    samples = measure.alternate(sides, plan.rounds, plan.warmup, plan.work / "dialog" / "long")
    versus = measure.median_ratio(samples[DIALOG], samples[RENDER])
    report.target(f"print dialog on a {LONG_ROWS:,}-page layout: DocPrintForm / jrx-render PDF ≤ {MAX_LONG_RATIO}×",
                  ratio(versus), versus <= MAX_LONG_RATIO)
    rows = [[side.name, seconds(measure.median(samples[side.name])),
             megabytes(measure.median(samples[side.name], "peak_kb")), ratio(versus) if side.name == DIALOG else ""]
            for side in sides]
    report.table(f"Print dialog on a {LONG_ROWS:,}-page layout, against the render tool",
                 ["side", "median", "peak memory", "dialog / render"], rows,
                 [f"the layout: a master band a page tall over {LONG_ROWS:,} rows of generate_series, two texts "
                  "a page, one of them Thai",
                  "jrx-render --library writes the PDF, timed as a whole process; DocPrintForm (bench-first-print) "
                  "writes the same PDF and the first 100 page images, uploads them by FTP over explicit TLS and "
                  "sends the mail request: timed from the host's start (it loads libjrxlib.so, which starts the "
                  "library as jrx-render does) to the mail request, which the dialog shows a millisecond or two "
                  "later; its unattended closing is left out",
                  "the private FTP server (pyftpdlib) takes about 2 ms a file for the TLS handshake of each "
                  "data channel, some 0.2 s of the dialog's side for its 101 files"])


def _closed_port():
    """A port nothing listens on: the mail endpoint down."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def _varied_layout():
    """A one-page order whose every call reads other lines: VARIED_LINES
    product names and amounts no earlier call printed, as a till's orders
    are."""
    return f"""<report version="1" units="mm" title="varied [DOCNO]">
  <page width="210" height="297" orientation="portrait" marginLeft="10" marginTop="10" marginRight="10" marginBottom="10"/>
  <queries>
    <query name="Lines"><sql>select 'สินค้า ' || substr(md5(random()::text), 1, 10) as name,
      round((random() * 1000)::numeric, 2) as amount from generate_series(1, {VARIED_LINES})</sql></query>
  </queries>
  <masterData name="Line" dataset="Lines" height="6">
    <text x="0" y="0" width="120" height="6">[&lt;Lines."name"&gt;]</text>
    <text x="130" y="0" width="40" height="6" align="right">[&lt;Lines."amount"&gt;]</text>
  </masterData>
</report>
"""


def _memory_table(plan, report, folder):
    marks = SMOKE_MARKS if plan.smoke else MEMORY_MARKS
    (folder / VARIED_TEMPLATE).write_text(_varied_layout())
    _register_form(plan, VARIED_FORM, VARIED_TEMPLATE)
    runs = (("the demo's order", "up", MEMORY_FORM, None),
            ("the demo's order", "down (connection refused)", MEMORY_FORM, f"127.0.0.1:{_closed_port()}"),
            (f"other {VARIED_LINES} lines each call", "up", VARIED_FORM, None))
    program = plan.built("bench/bench-dialog-memory")
    rows = []
    try:
        for document, endpoint, form, mail_host in runs:
            show_case.point_services_at_private_servers(plan.env, mail_host)
            rows.append(_memory_row(plan, report, folder, program, marks, document, endpoint, form, len(rows)))
    finally:  # the cases after this one find the run's own mail endpoint
        show_case.point_services_at_private_servers(plan.env)
    report.table(f"Host memory over {marks[-1]:,} print dialogs in one process",
                 ["document", "mail endpoint", *[f"RSS at call {m:,}" for m in marks], f"{marks[0]} → {marks[-1]:,}",
                  "RSS per call", "heap per call", f"threads / fds at {marks[-1]:,}"], rows,
                 [f"bench-dialog-memory: a host that loads libjrxlib.so and calls DocPrintForm {marks[-1]:,} times, "
                  "each dialog closing itself once its mail request is settled (sent, or failed and its message "
                  "box answered)",
                  f"the demo's order: {MEMORY_FORM} / {MEMORY_DOC}, one page, the same every call; other lines: "
                  f"form {VARIED_FORM}, one page of {VARIED_LINES} product names and amounts drawn at random by "
                  "its query, so no call prints a text an earlier one printed",
                  "RSS: resident memory after the call; heap: what malloc has handed out and not had back "
                  "(mallinfo2, all arenas), so RSS growing faster than the heap is memory freed but kept by the "
                  "allocator",
                  "down: the mail endpoint's address names a port nothing listens on"])


def _memory_row(plan, report, folder, program, marks, document, endpoint, form, index):
    approval = plan.work / "dialog" / f"memory-approval-{index}"
    approval.mkdir(parents=True, exist_ok=True)
    side = measure.Side(f"memory, {document}, mail endpoint {endpoint}",
                        lambda run_dir: [program, "12", "7", plan.env.company_db, "X"], cwd=folder,
                        env=_host_env(plan, approval, JRX_BENCH_FORM=form, JRX_BENCH_DOC=MEMORY_DOC,
                                      JRX_BENCH_CALLS=str(marks[-1]), JRX_BENCH_MARKS=",".join(map(str, marks))),
                        timeout_s=1800)
    sample = measure.run_once(side, plan.work / "dialog" / f"memory-{index}")
    at = {int(line["call"]): line for line in _mark_lines(sample.stdout)}
    if set(at) != set(marks):
        raise measure.RunFailed(f"{side.name}: marks {sorted(at)} instead of {list(marks)}")
    growth = at[marks[-1]]["rss_kb"] - at[marks[0]]["rss_kb"]
    heap_growth = at[marks[-1]]["heap_kb"] - at[marks[0]]["heap_kb"]
    calls = marks[-1] - marks[0]
    report.target(f"host memory, {document}, mail endpoint {endpoint}: RSS from call {marks[0]} to "
                  f"{marks[-1]} ≤ +{megabytes(MAX_GROWTH_KB)}", f"+{megabytes(growth)}", growth <= MAX_GROWTH_KB)
    return [document, endpoint, *[megabytes(at[m]["rss_kb"]) for m in marks], f"+{megabytes(growth)}",
            f"{growth / calls:.1f} kB", f"{heap_growth / calls:.1f} kB",
            f"{at[marks[-1]]['threads']} / {at[marks[-1]]['fds']}"]


def _mark_lines(stdout):
    for line in stdout.splitlines():
        fields = dict(pair.split("=", 1) for pair in line.split() if "=" in pair)
        if "call" in fields:
            yield {key: int(value) for key, value in fields.items()}


def run(plan, report):
    if not plan.built("bench/bench-dialog-memory") or not plan.built("src/libjrxlib.so"):
        report.table("Print dialog in a host", [], [], ["not measured: bench-dialog-memory is not built"])
        return
    show_case.point_services_at_private_servers(plan.env)
    folder = show_case.program_folder(plan)
    _long_layout_table(plan, report, folder)
    _memory_table(plan, report, folder)

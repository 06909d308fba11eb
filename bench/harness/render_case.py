"""Report rendering, whole process, against the tools ERP systems use to make
PDFs: wkhtmltopdf and headless Chromium, each given the same order as an HTML
page. Also the scaling of our side from 200 to 2,000 lines."""

import os
from pathlib import Path

import measure
import orders
import order_html
import pdf_check
from results import megabytes, ratio, seconds, size

TEMPLATE = Path(__file__).resolve().parents[2] / "templates" / "sales_order.xml"
OURS = "ours: PDF"
OURS_JPEG = "ours: PDF+JPEG"
PEERS = ("wkhtmltopdf", "chromium")
# The HTML page's own @page margins, given to wkhtmltopdf as options since it
# does not read them.
WKHTML_MARGINS = [arg for side in ("top", "right", "bottom", "left")
                  for arg in (f"--margin-{side}", f"{order_html.PAGE_MARGINS[side]}mm")]
# wkhtmltopdf as Debian builds it (Qt without the project's patches) prints
# every CSS length at 5/6 of its size and ignores --zoom; a user style sheet
# zooms the page back, so its pages match the others'.
WKHTML_ZOOM = "body { zoom: 1.2; }\n"
# Targets of our side.
MIN_SPEEDUP_200 = 10  # faster peer / ours, whole process, PDF
MIN_PAGES_PER_S_2000 = {OURS: 150, OURS_JPEG: 80}  # whole process
MAX_PEAK_MB_2000 = 100


def _pdf_written(run_dir, sample):
    pdf = run_dir / "out.pdf"
    if not pdf.is_file() or pdf.stat().st_size == 0:
        raise measure.RunFailed(f"{run_dir}: no PDF written")


def _our_sides(plan, sono):
    render = plan.built("tools/jrx-render")
    if not render or not TEMPLATE.is_file():
        return [], ["our side is not measured: jrx-render or templates/sales_order.xml is not built yet"]
    folder = plan.env.program_folder(plan.work / "program")
    host = f"12 7 {plan.env.company_db}"  # menu 12 (the sales order), user 7

    def command(jpeg):
        def build(run_dir):
            line = [render, TEMPLATE, "--library", host, "--docno", sono, "--pdf", run_dir / "out.pdf"]
            return line + (["--jpeg", run_dir / "page.jpg"] if jpeg else [])
        return build

    env = plan.env.client_env()
    return [measure.Side(OURS, command(False), cwd=folder, env=env, check=_pdf_written, timeout_s=300),
            measure.Side(OURS_JPEG, command(True), cwd=folder, env=env, check=_pdf_written, timeout_s=300)], [
        "ours: jrx-render --library, which starts the library as its host would (two connections, "
        "start-up queries) and gives the sales-order template the print dialog's datasets and functions; "
        "prepared once, then written"]


def _peer_sides(plan, html_page):
    sides, notes = [], []
    wkhtml = plan.installed("wkhtmltopdf")
    if wkhtml:
        zoom = html_page.with_name("wkhtmltopdf-zoom.css")
        zoom.write_text(WKHTML_ZOOM)
        sides.append(measure.Side(
            "wkhtmltopdf", lambda run_dir: [wkhtml, "-q", "--page-size", "A4", *WKHTML_MARGINS,
                                            "--user-style-sheet", zoom, html_page, run_dir / "out.pdf"],
            env={"QT_QPA_PLATFORM": "offscreen"}, check=_pdf_written))
    else:
        notes.append("wkhtmltopdf is not installed: skipped")
    chromium = plan.installed("chromium")
    if chromium:
        # A fresh profile each run, so no run profits from another's caches.
        sandbox = ["--no-sandbox"] if os.geteuid() == 0 else []
        sides.append(measure.Side(
            "chromium", lambda run_dir: [chromium, "--headless", "--disable-gpu", "--no-first-run",
                                         "--disable-background-networking", "--disable-component-update",
                                         "--disable-sync", f"--user-data-dir={run_dir / 'profile'}",
                                         *sandbox, "--no-pdf-header-footer",
                                         f"--print-to-pdf={run_dir / 'out.pdf'}", html_page.as_uri()],
            check=_pdf_written, multi_process=True))
    else:
        notes.append("chromium is not installed: skipped")
    return sides, notes


def _last_pdf(work, side_name):
    runs = sorted((work / side_name).glob("run*"), key=lambda p: int(p.name[3:]))
    return runs[-1] / "out.pdf"


def run(plan, report):
    scaling, our_notes = {}, []
    for lines in plan.sizes:
        sono = orders.order_no(lines)
        work = plan.work / f"render-{lines}"
        work.mkdir(parents=True)
        html_page = work / f"{sono}.html"
        html_page.write_text(order_html.order_page(plan.env, sono))
        ours, our_notes = _our_sides(plan, sono)
        peers, peer_notes = _peer_sides(plan, html_page)
        samples = measure.alternate(ours + peers, plan.rounds, plan.warmup, work)
        names = set(order_html.order_product_names(plan.env, sono))
        rows = []
        for side in ours + peers:
            pdf = _last_pdf(work, side.name)
            wall = measure.median(samples[side.name])
            rss = measure.median(samples[side.name], "peak_kb")
            page_count = pdf_check.pages(pdf)
            found = pdf_check.names_found(pdf, names)
            versus = (ratio(measure.median_ratio(samples[side.name], samples[OURS]))
                      if ours and side.name in PEERS else "")
            rows.append([side.name, seconds(wall), versus, page_count, f"{page_count / wall:.1f}",
                         size(pdf.stat().st_size), megabytes(rss),
                         "exact" if found == len(names) else f"NO ({found} of {len(names)})"])
            if side.name in MIN_PAGES_PER_S_2000 and lines == 2000:
                _pages_per_second_target(report, side.name, page_count / wall)
            if side.name == OURS:
                scaling[lines] = (wall, page_count, rss)
                our_pdf = (pdf, found == len(names))
        if lines == 200 and ours and peers:
            _rendering_targets(report, samples, work, peers, our_pdf)
        report.table(f"Rendering: sales order of {lines:,} lines",
                     ["side", "median wall", "peer / ours (median ratio)", "pages", "pages/s", "PDF size",
                      "peak memory (median)", "Thai names by pdftotext"], rows, our_notes + peer_notes)
    _scaling(report, scaling, our_notes)


def _rendering_targets(report, samples, work, peers, our_pdf):
    faster = min(peers, key=lambda side: measure.median(samples[side.name]))
    speedup = measure.median_ratio(samples[faster.name], samples[OURS])
    report.target(f"rendering 200 lines (whole process, PDF): faster peer / ours ≥ {MIN_SPEEDUP_200}×",
                  f"{ratio(speedup)} ({faster.name})", speedup >= MIN_SPEEDUP_200)
    report.target("rendering 200 lines: Thai product names extracted exactly (ours)",
                  "exact" if our_pdf[1] else "not exact", our_pdf[1])
    ours_pdf = our_pdf[0]
    smallest = min(peers, key=lambda side: _last_pdf(work, side.name).stat().st_size)
    peer_pdf = _last_pdf(work, smallest.name)
    report.target("rendering 200 lines: our PDF no larger than the peers'",
                  f"{size(ours_pdf.stat().st_size)} ({pdf_check.pages(ours_pdf)} pages) against "
                  f"{size(peer_pdf.stat().st_size)} ({smallest.name}, {pdf_check.pages(peer_pdf)} pages)",
                  ours_pdf.stat().st_size <= peer_pdf.stat().st_size)


def _pages_per_second_target(report, side_name, rate):
    wanted = MIN_PAGES_PER_S_2000[side_name]
    report.target(f"rendering 2,000 lines ({side_name}, whole process): ≥ {wanted} pages/s",
                  f"{rate:.0f} pages/s", rate >= wanted)


def _scaling(report, scaling, notes):
    if 200 not in scaling or 2000 not in scaling:
        report.table("Scaling of our side", [], [], notes or ["needs the 200- and 2,000-line orders"])
        return
    (w200, p200, rss200), (w2000, p2000, rss2000) = scaling[200], scaling[2000]
    per200, per2000 = w200 / p200, w2000 / p2000
    report.target("per-page cost at 2,000 lines ≤ 1.2× that at 200", ratio(per2000 / per200), per2000 / per200 <= 1.2)
    report.target(f"peak memory at 2,000 lines < {MAX_PEAK_MB_2000} MB", megabytes(rss2000),
                  rss2000 < MAX_PEAK_MB_2000 * 1024)
    report.table("Scaling of our side (whole process, PDF)",
                 ["lines", "pages", "median wall", "per page", "peak RSS"],
                 [[200, p200, seconds(w200), seconds(per200), megabytes(rss200)],
                  [2000, p2000, seconds(w2000), seconds(per2000), megabytes(rss2000)]],
                 [f"per-page cost at 2,000 lines over that at 200: {ratio(per2000 / per200)} (target ≤ 1.20×)",
                  f"peak memory at 2,000 lines: {megabytes(rss2000)} (target < {MAX_PEAK_MB_2000} MB)"])

"""The report of a run: Markdown tables, printed and written to RESULTS.md."""

import datetime
import os
import platform
import subprocess
from pathlib import Path


class Report:
    def __init__(self, title):
        self.title = title
        self.sections = []
        self.targets = []

    def target(self, name, measured, met):
        """One figure a release must reach, where this run stands on it."""
        self.targets.append((name, measured, "met" if met else "**missed**"))

    def table(self, heading, columns, rows, notes=()):
        self.sections.append((heading, columns, rows, list(notes)))

    def text(self):
        now = datetime.datetime.now(datetime.timezone.utc)
        lines = [f"# {self.title}", "",
                 f"Run {now:%Y-%m-%d %H:%M} UTC on {os.cpu_count()} cores ({_cpu_model()}), "
                 f"{platform.system()} {platform.release()}; sources at {_revision()}.", ""]
        sections = list(self.sections)
        if self.targets:
            sections.insert(1, ("Targets", ["target", "this run", ""], self.targets, []))
        for heading, columns, rows, notes in sections:
            lines += [f"## {heading}", ""]
            if rows:
                lines.append("| " + " | ".join(columns) + " |")
                lines.append("|" + "|".join("---" for _ in columns) + "|")
                lines += ["| " + " | ".join(str(cell) for cell in row) + " |" for row in rows]
                lines.append("")
            lines += [f"- {note}" for note in notes]
            if notes:
                lines.append("")
        return "\n".join(lines)

    def write(self, path: Path, keep=()):
        """Writes the report; sections of the old file whose headings are in
        keep (written by other runs, such as the load test) stay at its end."""
        path.parent.mkdir(parents=True, exist_ok=True)
        old = path.read_text() if path.exists() else ""
        kept = [section_of(old, heading) for heading in keep]
        path.write_text("\n".join([self.text().rstrip() + "\n", *[text for text in kept if text]]))


def section_of(text, heading):
    """The "## heading" section of a report's text, up to the next one; "" when absent."""
    marker = f"## {heading}"
    start = text.find(marker)
    if start < 0:
        return ""
    end = text.find("\n## ", start + len(marker))
    return text[start:end + 1] if end >= 0 else text[start:]


def replace_section(path: Path, heading, section):
    """Puts section in place of the file's section of heading, or at its end."""
    old = path.read_text() if path.exists() else ""
    current = section_of(old, heading)
    if current:
        path.write_text(old.replace(current, section, 1))
    else:
        path.write_text(old.rstrip() + "\n\n" + section)


def _revision():
    """The commit the measured build came from, marked when the work tree differed from it."""
    result = subprocess.run(["git", "-C", str(Path(__file__).parent), "describe", "--always", "--dirty"],
                            capture_output=True, text=True)
    return result.stdout.strip() or "an unknown revision"


def _cpu_model():
    try:
        for line in Path("/proc/cpuinfo").read_text().splitlines():
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.machine()


def seconds(value):
    return f"{value * 1000:.0f} ms" if value < 10 else f"{value:.1f} s"


def megabytes(kb):
    return f"{kb / 1024:.0f} MB"


def size(nbytes):
    return f"{nbytes / 1024:.0f} KB" if nbytes < 10 * 1024 * 1024 else f"{nbytes / 1048576:.1f} MB"


def ratio(value):
    return f"{value:.2f}×"

"""What a reader makes of a PDF: its page count (pdfinfo) and whether the Thai
product names come back from its text layer (pdftotext) exactly."""

import re
import subprocess
from pathlib import Path

_BLANKS = re.compile(r"\s+")


def pages(pdf: Path) -> int:
    info = subprocess.run(["pdfinfo", str(pdf)], capture_output=True, text=True, check=True).stdout
    return int(re.search(r"^Pages:\s+(\d+)", info, re.M).group(1))


def names_found(pdf: Path, names) -> int:
    """How many of the names the text layer gives back character for character.
    Blanks and line breaks are left out of the comparison on both sides, since a
    table cell may wrap a name; every Thai letter, vowel and tone mark must be
    there, in its order."""
    text = subprocess.run(["pdftotext", "-enc", "UTF-8", str(pdf), "-"],
                          capture_output=True, text=True, check=True).stdout
    text = _BLANKS.sub("", text)
    return sum(1 for name in set(names) if _BLANKS.sub("", name) in text)

"""What one run measures and with what: rounds, sizes, and where things are."""

import shutil
from dataclasses import dataclass
from pathlib import Path
from typing import Optional

from environment import Environment


@dataclass
class Plan:
    build: Path
    work: Path
    env: Environment
    rounds: int       # recorded A B ... rounds of each comparison
    warmup: int       # unrecorded rounds before them
    sizes: tuple      # sales-order line counts rendered
    calls: int        # service calls per timed loop
    smoke: bool

    def built(self, relative) -> Optional[Path]:
        """A program of ours in the build tree, or None when it is not built."""
        path = self.build / relative
        return path if path.is_file() else None

    @staticmethod
    def installed(name) -> Optional[str]:
        return shutil.which(name)

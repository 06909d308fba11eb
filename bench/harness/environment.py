"""The private world a benchmark run works in: its own PostgreSQL (started by
the test services script under the run's folder), the demo databases, the
benchmark's rows, and the program folder the library's start-up reads."""

import os
import subprocess
from pathlib import Path

import orders

ROOT = Path(__file__).resolve().parents[2]
SERVICES = ROOT / "tests" / "support" / "services"
CONFIG_DB = "jrx_config_mkp"


class Environment:
    def __init__(self, build: Path, var: Path):
        self.build = build
        self.var = var
        self.values = {}

    def start(self, components):
        subprocess.run([str(SERVICES), "start", str(self.var), *components], check=True,
                       stdout=subprocess.DEVNULL)
        self.values = _read_env(self.var / "services.env")

    def stop(self):
        subprocess.run([str(SERVICES), "stop", str(self.var)], check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    @property
    def socket_dir(self):
        return self.values["JRX_PG_SOCKET_DIR"]

    def client_env(self):
        """What every side's process gets: the deployment's account."""
        return {"JRX_DB_USER": self.values["JRX_DB_USER"],
                "JRX_DB_PASSWORD": self.values["JRX_DB_PASSWORD"],
                "PGUSER": self.values["JRX_DB_USER"],
                "PGPASSWORD": self.values["JRX_DB_PASSWORD"],
                "QT_QPA_PLATFORM": "offscreen"}

    def load_demo(self):
        env = dict(os.environ, **self.client_env())
        conninfo = f"host={self.socket_dir} port=5432 dbname=postgres"
        subprocess.run([str(ROOT / "database" / "load"), "--demo", conninfo], check=True, env=env,
                       stdout=subprocess.DEVNULL)
        self.company_db = self.psql(CONFIG_DB, "select lower(databasename) from databaselist "
                                    "join companyconfig using (company) order by 1 limit 1").strip()
        self.psql(self.company_db, orders.load_sql())

    def psql(self, database, sql):
        env = dict(os.environ, **self.client_env())
        result = subprocess.run(
            ["psql", f"host={self.socket_dir} port=5432 dbname={database}", "--no-psqlrc", "-X", "-q",
             "-At", "-v", "ON_ERROR_STOP=1"],
            input=sql, text=True, capture_output=True, env=env)
        if result.returncode != 0:
            raise RuntimeError(f"psql on {database}: {result.stderr.strip()}")
        return result.stdout

    def program_folder(self, path: Path):
        """The working folder a host program runs in: the kind and server files."""
        path.mkdir(parents=True, exist_ok=True)
        (path / "databasetype.dat").write_text("PGSQL\n")
        (path / "Server.Dat").write_text(self.socket_dir + "\n")
        return path


def _read_env(path: Path):
    values = {}
    for line in path.read_text().splitlines():
        if "=" in line:
            key, value = line.split("=", 1)
            values[key] = value
    return values

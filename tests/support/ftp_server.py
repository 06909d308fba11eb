"""A private FTP server for tests: one user, one root folder, a free port.

The port the OS chose is written to --port-file once the server listens.
Explicit TLS (AUTH TLS) is offered when a certificate can be made.

Two rules on a file's name let a test meet a server that misbehaves, without
disturbing the tests that share this server:
  a name holding "TRUNCATE" is stored without the second half of what arrived,
  while the transfer is still answered "226 Transfer complete";
  a name holding "SIZE-" and three digits (as in "X.SIZE-502.PDF") has SIZE
  answered with that reply code instead of its size.
"""
import argparse
import os
import re
import subprocess

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def tls_data_handler():
    from pyftpdlib.handlers import TLS_DTPHandler

    class DataHandler(TLS_DTPHandler):
        # pyftpdlib waits for the transfer command before it reads from a new
        # data connection, so a client that starts its TLS handshake first (as
        # curl does) would see the connection dropped.
        def readable(self):
            if self._ssl_accepting or self._ssl_want_read:
                return True
            if not self.receive and not self._initialized:
                return False
            return super().readable()

    return DataHandler


def tls_handler(cert_dir):
    try:
        from pyftpdlib.handlers import TLS_FTPHandler
    except ImportError:
        return None
    os.makedirs(cert_dir, exist_ok=True)
    cert = os.path.join(cert_dir, "server.pem")
    # A build folder outlives the certificate's 30 days: one that ends within
    # a day is made again, so the clients' checks do not start failing.
    lasts = os.path.exists(cert) and subprocess.run(
        ["openssl", "x509", "-checkend", "86400", "-noout", "-in", cert],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
    if not lasts:
        made = subprocess.run(
            ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "30",
             "-subj", "/CN=127.0.0.1", "-keyout", cert, "-out", cert],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if made.returncode != 0:
            return None
    handler = TLS_FTPHandler
    handler.certfile = cert
    handler.tls_control_required = False
    handler.tls_data_required = False
    handler.dtp_handler = tls_data_handler()
    # TLS 1.3 sends session tickets after the handshake. A client that closes
    # its data connection without reading them resets it (RST), and this
    # server then drops the tail of the upload it had not read yet while
    # still answering 226. TLS 1.2 hands its ticket over inside the handshake.
    from OpenSSL import SSL
    handler.ssl_options = (handler.ssl_options or 0) | SSL.OP_NO_TLSv1_3
    return handler


SIZE_REPLY = re.compile(r"SIZE-(\d{3})")


def with_test_rules(base):
    class Handler(base):
        def on_file_received(self, file):
            if "TRUNCATE" in os.path.basename(file):
                with open(file, "r+b") as stored:
                    stored.truncate(os.path.getsize(file) // 2)

        def ftp_SIZE(self, path):
            reply = SIZE_REPLY.search(os.path.basename(path))
            if reply:
                self.respond("%s SIZE refused for this file." % reply.group(1))
                return
            super().ftp_SIZE(path)

    return Handler


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password-env", required=True)
    parser.add_argument("--cert-dir", required=True)
    args = parser.parse_args()

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, os.environ[args.password_env], args.root, perm="elradfmwMT")
    handler = with_test_rules(tls_handler(args.cert_dir) or FTPHandler)
    handler.authorizer = authorizer
    handler.passive_ports = None
    server = FTPServer(("127.0.0.1", 0), handler)
    port = server.socket.getsockname()[1]
    tmp = args.port_file + ".tmp"
    with open(tmp, "w") as f:
        f.write(str(port))
    os.rename(tmp, args.port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()

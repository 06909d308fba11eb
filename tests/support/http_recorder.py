"""An HTTP server for tests that answers 200 to every GET and records each
request's raw target (path and query string, exactly as sent) one per line.

Beside it, on ports of their own, run endpoints that fail the way a mail
endpoint does in the field; each writes its port to --port-file + "-" + MODE:

  500     answers every GET with 500 Internal Server Error
  silent  reads the request and never answers (until the client goes)
  close   closes the connection without answering
  short   takes request lines of at most 8190 bytes, as stock web servers
          do, and answers a longer one with 414 URI Too Long; 200 otherwise

None of them records anything: the log holds what the working endpoint got.
"""
import argparse
import os
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

STOCK_REQUEST_LINE_LIMIT = 8190
BODY = b"<html><body>OK</body></html>"


class Quiet(BaseHTTPRequestHandler):
    def log_message(self, fmt, *a):
        pass

    def answer(self, status, body=BODY):
        self.send_response(status)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def recorder(log):
    class Recorder(Quiet):
        def do_GET(self):
            # self.path is the request target as it came over the wire.
            log.write(self.path + "\n")
            log.flush()
            self.answer(200)

    return Recorder


class ServerError(Quiet):
    def do_GET(self):
        self.answer(500, b"<html><body>Internal Server Error</body></html>")


class Silent(Quiet):
    def do_GET(self):
        while self.rfile.read(1):
            pass
        self.close_connection = True


class Closer(Quiet):
    def do_GET(self):
        self.close_connection = True
        self.wfile.flush()
        self.connection.close()


class ShortLines(Quiet):
    def do_GET(self):
        if len(self.requestline.encode("latin-1")) > STOCK_REQUEST_LINE_LIMIT:
            self.answer(414, b"<html><body>URI Too Long</body></html>")
        else:
            self.answer(200)


def serve(handler, port_file):
    server = ThreadingHTTPServer(("127.0.0.1", 0), handler)
    server.daemon_threads = True
    tmp = port_file + ".tmp"
    with open(tmp, "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(tmp, port_file)
    return server


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--log", required=True)
    args = parser.parse_args()
    log = open(args.log, "a", encoding="latin-1", buffering=1)

    modes = {"500": ServerError, "silent": Silent, "close": Closer, "short": ShortLines}
    for mode, handler in modes.items():
        server = serve(handler, args.port_file + "-" + mode)
        threading.Thread(target=server.serve_forever, daemon=True).start()
    # The working endpoint's port file comes last: once it is there, all are.
    serve(recorder(log), args.port_file).serve_forever()


if __name__ == "__main__":
    main()

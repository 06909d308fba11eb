#!/usr/bin/python3
"""A TCP link on loopback that a test can stall or cut.

    tcp_forwarder.py --unix SOCKET [--port N]

Accepts TCP connections on 127.0.0.1 (port N, or one the system picks) and
joins each to a new connection to the Unix socket SOCKET. Prints "port N" on
standard output once listening. Reads commands on standard input, one a line,
and answers each with "ok" once it holds:

    pause   stop moving bytes either way; connections stay open, new ones are
            accepted and held the same way
    resume  move bytes again
    drop    close every connection made so far (the link goes down), keep
            listening
    quit    (or end of input) close everything and exit
"""
import argparse
import os
import selectors
import socket
import sys


class Forwarder:
    def __init__(self, unix_path, port):
        self.unix_path = unix_path
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", port))
        self.listener.listen(64)
        self.selector = selectors.DefaultSelector()
        self.selector.register(self.listener, selectors.EVENT_READ, "accept")
        self.selector.register(sys.stdin, selectors.EVENT_READ, "command")
        self.peers = {}  # socket -> the socket its bytes go to
        self.paused = False
        self.command_buffer = b""

    def port(self):
        return self.listener.getsockname()[1]

    def watch(self, sock):
        if not self.paused:
            self.selector.register(sock, selectors.EVENT_READ, "data")

    def accept(self):
        client, _ = self.listener.accept()
        server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            server.connect(self.unix_path)
        except OSError:
            client.close()
            server.close()
            return
        self.peers[client] = server
        self.peers[server] = client
        self.watch(client)
        self.watch(server)

    def close_pair(self, sock):
        other = self.peers.pop(sock, None)
        for s in (sock, other):
            if s is None:
                continue
            self.peers.pop(s, None)
            try:
                self.selector.unregister(s)
            except (KeyError, ValueError):
                pass
            s.close()

    def forward(self, sock):
        try:
            data = sock.recv(65536)
        except OSError:
            data = b""
        if not data:
            self.close_pair(sock)
            return
        try:
            self.peers[sock].sendall(data)
        except (OSError, KeyError):
            self.close_pair(sock)

    def set_paused(self, paused):
        if paused == self.paused:
            return
        self.paused = paused
        for sock in list(self.peers):
            if paused:
                self.selector.unregister(sock)
            else:
                self.selector.register(sock, selectors.EVENT_READ, "data")

    def drop(self):
        for sock in list(self.peers):
            if sock in self.peers:
                self.close_pair(sock)

    def command(self):
        chunk = os.read(sys.stdin.fileno(), 4096)
        if not chunk:
            return False
        self.command_buffer += chunk
        while b"\n" in self.command_buffer:
            line, self.command_buffer = self.command_buffer.split(b"\n", 1)
            word = line.decode().strip()
            if word == "pause":
                self.set_paused(True)
            elif word == "resume":
                self.set_paused(False)
            elif word == "drop":
                self.drop()
            elif word == "quit":
                return False
            else:
                print("unknown command " + word, flush=True)
                continue
            print("ok", flush=True)
        return True

    def run(self):
        print("port %d" % self.port(), flush=True)
        while True:
            for key, _ in self.selector.select():
                if key.data == "accept":
                    self.accept()
                elif key.data == "command":
                    if not self.command():
                        self.drop()
                        return
                elif key.fileobj in self.peers:
                    self.forward(key.fileobj)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--unix", required=True)
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()
    Forwarder(args.unix, args.port).run()


if __name__ == "__main__":
    main()

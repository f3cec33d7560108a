#!/usr/bin/env python3
"""Serves the web build on the loopback address with the cross-origin isolation headers that
WebAssembly threads need (Cross-Origin-Opener-Policy: same-origin, Cross-Origin-Embedder-Policy:
require-corp) and prints the address to open."""

import argparse
import functools
import http.server
import sys


class IsolatedHandler(http.server.SimpleHTTPRequestHandler):
    isolation = True
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm",
                      ".js": "text/javascript", ".data": "application/octet-stream"}

    def end_headers(self):
        if self.isolation:
            self.send_header("Cross-Origin-Opener-Policy", "same-origin")
            self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
            self.send_header("Cross-Origin-Resource-Policy", "same-origin")
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, format, *args):
        if self.server.verbose:
            super().log_message(format, *args)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("folder", help="the folder to serve (build-web)")
    parser.add_argument("--port", type=int, default=8080, help="port on 127.0.0.1 (0: any free one; default 8080)")
    parser.add_argument("--no-isolation", action="store_true",
                        help="leave the isolation headers out (the page then says that threads are unavailable)")
    parser.add_argument("--verbose", action="store_true", help="log every request")
    options = parser.parse_args()
    handler = functools.partial(IsolatedHandler, directory=options.folder)
    IsolatedHandler.isolation = not options.no_isolation
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", options.port), handler)
    except OSError as error:
        sys.exit(f"serve.py: cannot listen on 127.0.0.1:{options.port}: {error.strerror}")
    server.verbose = options.verbose
    print(f"Endless City is served at http://127.0.0.1:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()

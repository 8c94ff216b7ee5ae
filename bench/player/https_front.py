#!/usr/bin/env python3
"""A list server as real ones are: the pages come from the test world's web folder, and
every radio stream of the stream folder answers with a redirect to the station's own
https address (the world's https port).

    https_front.py <port> <world web folder> <world https port>
"""
import functools
import sys
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer

port, web, https_port = int(sys.argv[1]), sys.argv[2], int(sys.argv[3])


class Front(SimpleHTTPRequestHandler):
    def do_GET(self):
        path = self.path.split("?", 1)[0]
        if path.startswith("/streams/") and path.endswith((".mp3", ".ogg")):
            self.send_response(302)
            self.send_header("Location", f"https://127.0.0.1:{https_port}{self.path}")
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        super().do_GET()

    def end_headers(self):
        # As the world's own server: nothing of it goes into a disk cache.
        self.send_header("Cache-Control", "no-cache, no-store")
        super().end_headers()

    def log_message(self, *args):
        pass


ThreadingHTTPServer(("127.0.0.1", port), functools.partial(Front, directory=web)).serve_forever()

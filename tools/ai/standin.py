#!/usr/bin/env python3
"""A local stand-in for the three AI services, for builds whose endpoints point at this computer.

    tools/ai/standin.py [--assessment FILE] [--delay SECONDS] [--port PORT]

Listens on 127.0.0.1 (a free port unless one is given) and prints "port <n>" once ready.
POST /v1/messages answers in the Messages form, POST /v1/chat/completions and
/chat/completions in the Chat Completions form, each carrying the assessment (FILE, or a small
built-in one) as the model's text after DELAY seconds. A request without its key header gets
a 401 error answer. Each request's path, key header name and body keys go to standard error;
the key itself and the body's texts are never printed.
"""

import argparse
import http.server
import json
import sys
import time

ASSESSMENT = {
    "executiveSummary": "The stand-in reviewed the inventory. One public subnet holds the web "
                        "tier; the database is not encrypted.",
    "security": {
        "findings": [
            {"severity": "critical", "title": "Database storage is not encrypted",
             "description": "Turn on storage encryption for the RDS instance."},
            {"severity": "warning", "title": "SSH open to the internet",
             "description": "The web security group admits port 22 from 0.0.0.0/0."},
        ],
        "recommendations": ["Encrypt the database", "Restrict SSH to a bastion"],
    },
    "costOptimization": {
        "findings": [{"severity": "info", "title": "Idle NAT gateway",
                      "description": "A NAT gateway serves no private subnet."}],
        "recommendations": ["Remove the idle NAT gateway"],
    },
    "reliability": {
        "findings": [{"severity": "warning", "title": "Single availability zone",
                      "description": "Every instance runs in one zone."}],
        "recommendations": ["Spread the web tier over two zones"],
    },
    "performance": {"findings": [], "recommendations": []},
    "priorityActions": [
        {"rank": 2, "action": "Restrict SSH", "impact": "Closes the widest way in"},
        {"rank": 1, "action": "Encrypt the database", "impact": "Protects data at rest"},
        {"rank": 3, "action": "Use two zones", "impact": "Survives a zone outage"},
    ],
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--assessment")
    parser.add_argument("--delay", type=float, default=0.0)
    parser.add_argument("--port", type=int, default=0)
    options = parser.parse_args()
    text = json.dumps(ASSESSMENT)
    if options.assessment:
        with open(options.assessment, encoding="utf-8") as f:
            text = f.read()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def answer(self, status, document):
            payload = json.dumps(document).encode()
            self.send_response(status)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(payload)))
            self.end_headers()
            self.wfile.write(payload)

        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            body = json.loads(self.rfile.read(length) or b"{}")
            if self.path == "/v1/messages":
                key_header = "x-api-key"
                has_key = bool(self.headers.get(key_header))
            elif self.path in ("/v1/chat/completions", "/chat/completions"):
                key_header = "Authorization"
                has_key = self.headers.get(key_header, "").startswith("Bearer ") and \
                    len(self.headers.get(key_header)) > len("Bearer ")
            else:
                self.answer(404, {"error": {"message": "no such endpoint"}})
                return
            print(f"{self.path} {key_header}={'present' if has_key else 'missing'} "
                  f"model={body.get('model')} keys={sorted(body)}", file=sys.stderr, flush=True)
            if not has_key:
                self.answer(401, {"error": {"message": "missing API key"}})
                return
            time.sleep(options.delay)
            if self.path == "/v1/messages":
                self.answer(200, {"content": [{"type": "text", "text": text}],
                                  "stop_reason": "end_turn"})
            else:
                self.answer(200, {"choices": [{"index": 0, "message": {
                    "role": "assistant", "content": text}}]})

    server = http.server.ThreadingHTTPServer(("127.0.0.1", options.port), Handler)
    print(f"port {server.server_address[1]}", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()

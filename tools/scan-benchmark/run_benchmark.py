"""Serves canned answers on a loopback port and measures, in two child processes, the CPU time
per AWS call of the scan (nimbrel-scan-benchmark) and of boto3 making the same calls.

    python3 tools/scan-benchmark/run_benchmark.py build/tools/scan-benchmark/nimbrel-scan-benchmark [SCANS]
"""

import json
import os
import re
import subprocess
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from answers import ANSWERS, describe_table  # noqa: E402

SCOPE = re.compile(r"Credential=[^/]+/\d+/[^/]+/([^/]+)/aws4_request")
calls = {"count": 0}
lock = threading.Lock()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length).decode() if length else ""
        match = SCOPE.search(self.headers.get("Authorization", ""))
        service = match.group(1) if match else ""
        target = self.headers.get("X-Amz-Target", "")
        if target:
            operation = target.split(".")[-1]
        elif "Action=" in body:
            operation = parse_qs(body)["Action"][0]
        elif service == "s3":
            operation = "ListBuckets"
        elif self.path.startswith("/2015-03-31/functions"):
            operation = "ListFunctions"
        elif self.path.startswith("/restapis"):
            operation = "GetRestApis"
        else:
            operation = "?"
        if operation == "DescribeTable":
            text = describe_table(json.loads(body)["TableName"])
        else:
            text = ANSWERS.get((service, operation))
        with lock:
            calls["count"] += 1
        if text is None:
            self.send_response(400)
            text = f"<Error><Code>Unknown</Code><Message>{service} {operation}</Message></Error>"
        else:
            self.send_response(200)
        data = text.encode()
        self.send_header("Content-Type", "application/json" if text.startswith("{") else "text/xml")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    do_GET = answer
    do_POST = answer


def measure(command, env):
    with lock:
        calls["count"] = 0
    output = subprocess.run(command, env=env, check=True, capture_output=True, text=True).stdout
    with lock:
        made = calls["count"]
    figures = dict(part.split("=") for part in output.split())
    if "calls" in figures:
        return float(figures["cpu_seconds"]), int(figures["calls"]), made
    # The scan reports only its scans; one warm-up scan came before them.
    scans = int(figures["scans"])
    return float(figures["cpu_seconds"]), made * scans // (scans + 1), made


def main():
    tool = sys.argv[1]
    scans = sys.argv[2] if len(sys.argv) > 2 else "20"
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    env = dict(os.environ, AWS_ENDPOINT_URL=f"http://127.0.0.1:{server.server_address[1]}",
               AWS_ACCESS_KEY_ID="AKIDBENCHMARK", AWS_SECRET_ACCESS_KEY="benchmark-secret")
    for proxy in ("http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"):
        env.pop(proxy, None)

    here = os.path.dirname(os.path.abspath(__file__))
    ours, our_calls, served = measure([tool, scans], env)
    theirs, their_calls, served_boto = measure([sys.executable, os.path.join(here, "boto3_calls.py"), scans], env)
    server.shutdown()

    per_ours = ours / our_calls * 1e6
    per_theirs = theirs / their_calls * 1e6
    print(f"scan:  {our_calls} calls (server saw {served}), {ours:.3f} s CPU, {per_ours:.0f} us per call")
    print(f"boto3: {their_calls} calls (server saw {served_boto}), {theirs:.3f} s CPU, {per_theirs:.0f} us per call")
    print(f"ratio scan/boto3: {per_ours / per_theirs:.2f}")


if __name__ == "__main__":
    main()

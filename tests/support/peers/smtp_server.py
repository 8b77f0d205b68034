"""A real SMTP server for the tests: aiosmtpd with optional STARTTLS, AUTH (PLAIN, LOGIN,
CRAM-MD5) and refused recipients. Each accepted message is written to the output folder as
<n>.eml with a <n>.json beside it (sender, recipients, authenticated user, mechanism).
Prints "READY <port>" when it listens and stops on SIGTERM or when stdin closes."""
import argparse
import asyncio
import hmac
import json
import os
import signal
import ssl
import sys
import threading
import time

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


class Handler:
    def __init__(self, outdir, refuse, user, password):
        self.outdir = outdir
        self.refuse = set(a.lower() for a in refuse)
        self.user = user
        self.password = password
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower() in self.refuse:
            return "550 5.1.1 Mailbox unavailable"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.outdir, str(self.count))
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content or envelope.content)
        auth = session.auth_data
        meta = {
            "from": envelope.mail_from,
            "to": envelope.rcpt_tos,
            "user": auth.login.decode() if isinstance(auth, LoginPassword) else (auth or ""),
            "mechanism": getattr(session, "veltra_mechanism", ""),
            "tls": session.ssl is not None,
        }
        with open(base + ".json", "w") as f:
            json.dump(meta, f)
        return "250 Message accepted for delivery"

    async def auth_CRAM__MD5(self, server, args):
        challenge = ("<%d.%d@veltra.test>" % (os.getpid(), int(time.time()))).encode()
        response = await server.challenge_auth(challenge)
        if not isinstance(response, bytes) or b" " not in response:
            return AuthResult(success=False)
        login, digest = response.rsplit(b" ", 1)
        expected = hmac.new(self.password.encode(), challenge, "md5").hexdigest().encode()
        ok = login.decode() == self.user and hmac.compare_digest(digest, expected)
        if ok:
            server.session.veltra_mechanism = "CRAM-MD5"
        return AuthResult(success=ok, handled=False, auth_data=login.decode() if ok else None)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--out", required=True)
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--user")
    p.add_argument("--password", default="")
    p.add_argument("--mechanisms", default="", help="space-separated AUTH mechanisms to offer")
    p.add_argument("--refuse", action="append", default=[])
    a = p.parse_args()

    handler = Handler(a.out, a.refuse, a.user, a.password)
    kwargs = {}
    if a.cert:
        ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        ctx.load_cert_chain(a.cert, a.key)
        kwargs.update(tls_context=ctx, require_starttls=True)
    if a.user:
        def authenticator(server, session, envelope, mechanism, data):
            ok = isinstance(data, LoginPassword) and data.login.decode() == a.user \
                and data.password.decode() == a.password
            if ok:
                session.veltra_mechanism = mechanism
            return AuthResult(success=ok, handled=False, auth_data=data if ok else None)
        offered = set(a.mechanisms.split()) if a.mechanisms else {"PLAIN", "LOGIN", "CRAM-MD5"}
        exclude = [m for m in ("PLAIN", "LOGIN", "CRAM-MD5") if m not in offered]
        kwargs.update(authenticator=authenticator, auth_required=True,
                      auth_require_tls=bool(a.cert), auth_exclude_mechanism=exclude)
    # find a free port when none is given; a port found free can be taken before the server binds
    # it (a client's connection of the machine), so a few others are tried then
    # (or, with the machine's ephemeral ports all waiting to close, none is given: a port below
    # their range is tried instead)
    import errno
    import random
    import socket
    for attempt in range(20):
        port = a.port
        if port == 0:
            try:
                s = socket.socket()
                s.bind(("127.0.0.1", 0))
                port = s.getsockname()[1]
                s.close()
            except OSError as e:
                if e.errno != errno.EADDRINUSE:
                    raise
                port = random.randint(20000, 32000)
        controller = Controller(handler, hostname="127.0.0.1", port=port, **kwargs)
        try:
            controller.start()
            break
        except OSError as e:
            if a.port != 0 or e.errno != errno.EADDRINUSE or attempt == 19:
                raise
    print("READY %d" % port, flush=True)

    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    threading.Thread(target=lambda: (sys.stdin.read(), stop.set()), daemon=True).start()
    stop.wait()
    controller.stop()


if __name__ == "__main__":
    main()

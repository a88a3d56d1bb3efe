#!/usr/bin/python3
"""SMTP server for the mail tests, on loopback only.

Usage: smtp_server.py WORKDIR [--implicit-port N]

Makes two self-signed certificates in WORKDIR (good.pem for localhost / 127.0.0.1 / the implicit
TLS address, other.pem for the name wrong.invalid) and listens on 127.0.0.1 on free ports:
  plain        no TLS offered; AUTH allowed without TLS
  starttls     STARTTLS required before anything else, certificate good.pem
  other        STARTTLS required, certificate other.pem
and, when it can bind it (port 465 needs root), implicit TLS with good.pem on a random
127.x.y.z address and --implicit-port (default 465).

Prints one line "READY <json>" with the listeners' addresses, then serves until its standard
input closes. Every accepted message is written to WORKDIR/mail/NNNN.json (envelope, decoded
headers, text part bytes, attachments, TLS version, login). Login "mailer" with password
"Heslo-Tajne-42" is accepted, any other refused. A recipient whose local part is "reject" is
refused with 550.
"""
import asyncio
import base64
import email
import email.policy
import json
import logging
import os
import random
import socket
import ssl
import subprocess
import sys

from aiosmtpd.smtp import SMTP, AuthResult

USER = b"mailer"
PASSWORD = b"Heslo-Tajne-42"


def make_cert(workdir, name, san):
    key = os.path.join(workdir, name + ".key")
    pem = os.path.join(workdir, name + ".pem")
    subprocess.run(
        ["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
         "-nodes", "-keyout", key, "-out", pem, "-days", "2", "-subj", "/CN=" + name,
         "-addext", "subjectAltName=" + san],
        check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    ctx.load_cert_chain(pem, key)
    return ctx


class Handler:
    def __init__(self, workdir, listener):
        self.maildir = os.path.join(workdir, "mail")
        self.listener = listener

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.split("@")[0] == "reject":
            return "550 mailbox unavailable"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        raw = envelope.original_content or envelope.content
        msg = email.message_from_bytes(raw, policy=email.policy.default)
        text = None
        charset = None
        attachments = []
        for part in msg.walk():
            if part.is_multipart():
                continue
            if part.get_content_disposition() == "attachment":
                attachments.append({"filename": part.get_filename(),
                                    "data": base64.b64encode(part.get_payload(decode=True)).decode()})
            elif text is None and part.get_content_type() == "text/plain":
                text = part.get_payload(decode=True)
                charset = part.get_content_charset()
        ssl_object = server.transport.get_extra_info("ssl_object") if server.transport else None
        record = {
            "listener": self.listener,
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "from": str(msg["From"]),
            "to": str(msg["To"]),
            "subject": str(msg["Subject"]),
            "charset": charset,
            "body": base64.b64encode(text or b"").decode(),
            "attachments": attachments,
            "tls": ssl_object.version() if ssl_object else None,
            "login": session.auth_data.decode() if isinstance(session.auth_data, bytes) else None,
        }
        n = len(os.listdir(self.maildir))
        path = os.path.join(self.maildir, "%04d.json" % n)
        with open(path + ".tmp", "w") as f:
            json.dump(record, f)
        os.rename(path + ".tmp", path)
        return "250 Message accepted"


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = getattr(auth_data, "login", None) == USER and auth_data.password == PASSWORD
    if not ok:
        return AuthResult(success=False, handled=False)
    return AuthResult(success=True, auth_data=auth_data.login)


def bind_implicit(port):
    rnd = random.Random()
    for _ in range(20):
        host = "127.%d.%d.%d" % (rnd.randint(1, 254), rnd.randint(0, 255), rnd.randint(1, 254))
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        try:
            s.bind((host, port))
            s.listen(16)
            return host, s
        except OSError:
            s.close()
            if port < 1024 and os.geteuid() != 0:
                break
    return None, None


async def main(workdir, implicit_port):
    os.makedirs(os.path.join(workdir, "mail"), exist_ok=True)
    imp_host, imp_sock = bind_implicit(implicit_port)
    san = "DNS:localhost,IP:127.0.0.1" + (",IP:" + imp_host if imp_host else "")
    good = make_cert(workdir, "good", san)
    other = make_cert(workdir, "other", "DNS:wrong.invalid")
    loop = asyncio.get_running_loop()

    def factory(name, **kw):
        return lambda: SMTP(Handler(workdir, name), hostname="smtp.test", authenticator=authenticator,
                            **kw)

    ready = {}
    for name, kw in (("plain", dict(auth_require_tls=False)),
                     ("starttls", dict(tls_context=good, require_starttls=True)),
                     ("other", dict(tls_context=other, require_starttls=True))):
        srv = await loop.create_server(factory(name, **kw), "127.0.0.1", 0)
        ready[name] = srv.sockets[0].getsockname()[1]
    if imp_sock:
        await loop.create_server(factory("implicit"), sock=imp_sock, ssl=good)
        ready["implicit_host"] = imp_host
        ready["implicit_port"] = implicit_port
    ready["good_pem"] = os.path.join(workdir, "good.pem")
    ready["other_pem"] = os.path.join(workdir, "other.pem")
    print("READY " + json.dumps(ready), flush=True)

    stop = loop.create_future()
    loop.add_reader(sys.stdin.fileno(), lambda: stop.done() or (os.read(sys.stdin.fileno(), 4096) or stop.set_result(None)))
    await stop


if __name__ == "__main__":
    # Refused handshakes are what some tests want; their tracebacks would only bury real faults.
    logging.getLogger("mail.log").setLevel(logging.CRITICAL)
    args = sys.argv[1:]
    port = 465
    if "--implicit-port" in args:
        i = args.index("--implicit-port")
        port = int(args[i + 1])
        del args[i:i + 2]
    asyncio.run(main(args[0], port))

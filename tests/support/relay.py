#!/usr/bin/python3
"""A TCP relay between the program and the test server that can misbehave on command.

    relay.py TARGET_HOST TARGET_PORT

Listens on a free loopback port and prints it as the first line of output. Every accepted
connection is forwarded to the target. Commands, one per line on standard input, each answered
by "ok" (or "error ...") once it is in force:

    mode pass                 new connections forward everything (the start)
    mode delay MS             new connections hold every piece of data MS milliseconds
    mode stall N              new connections forward N bytes (both directions together), then
                              stop forwarding while keeping both sockets open
    mode reset N              new connections forward N bytes, then are reset (RST to the program)
    mode intercept CERT KEY   new connections that ask for TLS meet CERT (and its KEY) in place of
                              the server's certificate; one that accepts it is relayed in clear
                              text through the relay, as by someone who stands in for the server
    stall                     every open connection stops forwarding now
    reset                     every open connection is reset now
    count                     answers "ok N": connections accepted so far
    tls                       answers "ok ACCEPTED REFUSED": intercepted connections whose client
                              accepted the relay's certificate, and those that refused it
    quit                      closes everything and exits (so does the end of standard input)
"""

import asyncio
import socket
import ssl
import struct
import sys

CLIENT_SSL = 0x800


async def read_packet(reader):
    """One protocol packet: its 4-byte header and payload."""
    header = await reader.readexactly(4)
    size = header[0] | header[1] << 8 | header[2] << 16
    return header + await reader.readexactly(size)


class Link:
    def __init__(self, relay, mode, arg):
        self.relay = relay
        self.mode = mode
        self.arg = arg
        self.passed = 0
        self.stalled = asyncio.Event()
        self.closed = False
        self.writers = []

    def budget(self, size):
        """How many of size bytes may still pass; None: all of them."""
        if self.mode not in ("stall", "reset"):
            return None
        return max(0, min(size, self.arg - self.passed))

    def stall(self):
        self.stalled.set()

    def reset(self):
        self.closed = True
        for w in self.writers:
            try:
                sock = w.get_extra_info("socket")
                if sock is not None:
                    sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            except OSError:
                pass
            w.transport.abort()
        self.stalled.set()

    async def pump(self, reader, writer):
        try:
            while not self.stalled.is_set():
                read = asyncio.ensure_future(reader.read(65536))
                stop = asyncio.ensure_future(self.stalled.wait())
                done, _ = await asyncio.wait({read, stop}, return_when=asyncio.FIRST_COMPLETED)
                if stop in done:
                    read.cancel()
                    break
                stop.cancel()
                data = read.result()
                if not data:
                    writer.write_eof() if writer.can_write_eof() else None
                    return
                allowed = self.budget(len(data))
                if allowed is not None and allowed < len(data):
                    data = data[:allowed]
                if self.mode == "delay":
                    await asyncio.sleep(self.arg / 1000.0)
                if data:
                    self.passed += len(data)
                    writer.write(data)
                    await writer.drain()
                if allowed is not None and self.passed >= self.arg:
                    if self.mode == "reset":
                        self.reset()
                    else:
                        self.stall()
                    break
        except (ConnectionError, OSError):
            for w in self.writers:
                w.transport.abort()
            return
        # Stalled: keep both sockets open and read nothing more, until reset or the end.
        while not self.closed:
            await asyncio.sleep(0.2)


class Relay:
    def __init__(self, host, port):
        self.host = host
        self.port = port
        self.mode = "pass"
        self.arg = 0
        self.links = set()
        self.accepted = 0
        self.accepted_tls = 0
        self.refused = 0

    async def accept(self, creader, cwriter):
        self.accepted += 1
        link = Link(self, self.mode, self.arg)
        try:
            sreader, swriter = await asyncio.open_connection(self.host, self.port)
        except OSError:
            cwriter.transport.abort()
            return
        link.writers = [cwriter, swriter]
        self.links.add(link)
        if link.mode == "intercept" and not await self.intercept(link, creader, cwriter, sreader, swriter):
            self.links.discard(link)
            for w in link.writers:
                w.transport.abort()
            return
        tasks = [asyncio.ensure_future(link.pump(creader, swriter)),
                 asyncio.ensure_future(link.pump(sreader, cwriter))]
        try:
            await asyncio.gather(*tasks)
        except asyncio.CancelledError:
            pass
        finally:
            for t in tasks:
                t.cancel()
            for w in link.writers:
                w.close()
            self.links.discard(link)

    async def intercept(self, link, creader, cwriter, sreader, swriter):
        """Passes the server's greeting, then answers the client's TLS request with the relay's
        own certificate. False when the link ends here (the client refused)."""
        try:
            cwriter.write(await read_packet(sreader))
            await cwriter.drain()
            request = await read_packet(creader)
            swriter.write(request)
            await swriter.drain()
            caps = struct.unpack("<I", request[4:8])[0] if len(request) >= 8 else 0
            if not caps & CLIENT_SSL:
                return True  # plain text: nothing to stand in for
            own = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            own.load_cert_chain(link.arg[0], link.arg[1])
            try:
                await cwriter.start_tls(own)
            except (ssl.SSLError, ConnectionError, OSError):
                self.refused += 1
                return False
            self.accepted_tls += 1
            towards = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
            towards.check_hostname = False
            towards.verify_mode = ssl.CERT_NONE
            await swriter.start_tls(towards)
            return True
        except (asyncio.IncompleteReadError, ssl.SSLError, ConnectionError, OSError):
            return False

    def command(self, line):
        words = line.split()
        if not words:
            return "ok"
        if words[0] == "mode" and len(words) >= 2 and words[1] in ("pass", "delay", "stall", "reset"):
            self.mode = words[1]
            self.arg = int(words[2]) if len(words) > 2 else 0
            return "ok"
        if words[0] == "mode" and len(words) == 4 and words[1] == "intercept":
            self.mode = "intercept"
            self.arg = (words[2], words[3])
            return "ok"
        if words[0] == "stall":
            for link in list(self.links):
                link.stall()
            return "ok"
        if words[0] == "reset":
            for link in list(self.links):
                link.reset()
            return "ok"
        if words[0] == "count":
            return "ok %d" % self.accepted
        if words[0] == "tls":
            return "ok %d %d" % (self.accepted_tls, self.refused)
        return "error unknown command: " + line.strip()


async def main():
    relay = Relay(sys.argv[1], int(sys.argv[2]))
    server = await asyncio.start_server(relay.accept, "127.0.0.1", 0)
    print(server.sockets[0].getsockname()[1], flush=True)
    loop = asyncio.get_running_loop()
    stdin = asyncio.StreamReader()
    await loop.connect_read_pipe(lambda: asyncio.StreamReaderProtocol(stdin), sys.stdin)
    while True:
        line = (await stdin.readline()).decode()
        if not line or line.strip() == "quit":
            break
        print(relay.command(line), flush=True)
    server.close()
    for link in list(relay.links):
        link.reset()


if __name__ == "__main__":
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        pass

#!/usr/bin/env python3
"""Writes the seed corpora of fuzz_echo_packet and fuzz_echo_helper.

Valid, edge and malformed packets for the request the packet fuzz target
expects (to 198.51.100.2, identifier 0x1234, sequence 7, 32 bytes 0x20..0x3f).
Run from the repository root: python3 fuzz/seed_corpus.py
"""
import os
import struct

DEST = bytes([198, 51, 100, 2])
ROUTER = bytes([192, 0, 2, 6])
SELF = bytes([192, 0, 2, 2])
PAYLOAD = bytes(range(0x20, 0x40))


def checksum(b):
    if len(b) % 2:
        b += b"\0"
    s = sum(struct.unpack("!%dH" % (len(b) // 2), b))
    while s >> 16:
        s = (s & 0xFFFF) + (s >> 16)
    return ~s & 0xFFFF


def icmp(type_, code, rest, body):
    m = struct.pack("!BBH", type_, code, 0) + rest + body
    return m[:2] + struct.pack("!H", checksum(m)) + m[4:]


def echo(type_, ident=0x1234, seq=7, data=PAYLOAD):
    return icmp(type_, 0, struct.pack("!HH", ident, seq), data)


def ip(src, dst, body, proto=1, ihl=5, ttl=61, total=None):
    total = 4 * ihl + len(body) if total is None else total
    h = struct.pack("!BBHHHBBH4s4s", 0x40 | ihl, 0, total, 0, 0x4000, ttl, proto, 0, src, dst)
    return h + b"\0" * (4 * ihl - 20) + body


def error(type_, code, quoted_len=40, proto=1, inner_dst=DEST, ident=0x1234):
    inner = ip(SELF, inner_dst, echo(8, ident=ident), proto=proto, ttl=1)[: 20 + quoted_len]
    return ip(ROUTER, SELF, icmp(type_, code, b"\0\0\0\0", inner), ttl=63)


def raw(p):
    return b"\0\0\0" + p


packets = {
    "raw_echo_reply": raw(ip(DEST, SELF, echo(0))),
    "raw_time_exceeded": raw(error(11, 0)),
    "raw_time_exceeded_8_bytes": raw(error(11, 0, quoted_len=8)),
    "raw_frag_needed": raw(error(3, 4)),
    "raw_host_unreachable": raw(error(3, 1)),
    "raw_param_problem": raw(error(12, 0)),
    "raw_source_quench": raw(error(4, 0)),
    "raw_reply_truncated": raw(ip(DEST, SELF, echo(0))[:30]),
    "raw_bad_header_length": raw(b"\x4f" + ip(DEST, SELF, echo(0))[1:]),
    "raw_header_length_short": raw(b"\x44" + ip(DEST, SELF, echo(0))[1:]),
    "raw_total_length_long": raw(ip(DEST, SELF, echo(0), total=200)),
    "raw_ip_options": raw(ip(DEST, SELF, echo(0), ihl=6)),
    "raw_wrong_identifier": raw(ip(DEST, SELF, echo(0, ident=0x4321))),
    "raw_wrong_sequence": raw(ip(DEST, SELF, echo(0, seq=6))),
    "raw_error_wrong_identifier": raw(error(11, 0, ident=0x4321)),
    "raw_error_inner_udp": raw(error(11, 0, proto=17)),
    "raw_error_inner_other_host": raw(error(11, 0, inner_dst=ROUTER)),
    "raw_redirect": raw(error(5, 1)),
    "dgram_echo_reply": b"\x01\0\0" + echo(0),
    "dgram_wrong_sequence": b"\x01\0\0" + echo(0, seq=8),
    "dgram_short": b"\x01\0\0" + echo(0)[:6],
    "queued_time_exceeded": b"\x02\x0b\x00" + echo(8),
    "queued_unreachable_quoted_8": b"\x02\x03\x01" + echo(8)[:8],
    "queued_redirect": b"\x02\x05\x01" + echo(8),
}

REQ = struct.Struct("=BBBBIIHHH2x")
RESP = struct.Struct("=IIIIBBBxH2x")
messages = {
    "request_32": REQ.pack(ord("E"), 3, 0, 2, 0x020064C6, 1000, 1, 2, 32) + PAYLOAD,
    "request_empty": REQ.pack(ord("E"), 64, 0, 0, 0x020064C6, 0xFFFFFFFF, 1, 2, 0),
    "request_length_mismatch": REQ.pack(ord("E"), 3, 0, 0, 1, 1, 1, 2, 32) + PAYLOAD[:31],
    "request_bad_kind": REQ.pack(ord("X"), 3, 0, 0, 1, 1, 1, 2, 0),
    "request_truncated": REQ.pack(ord("E"), 3, 0, 0, 1, 1, 1, 2, 0)[:19],
    "response_echo": RESP.pack(0, 0x020064C6, 0, 3, 61, 0, 0, 32) + PAYLOAD,
    "response_error": RESP.pack(0, 0x060200C0, 11013, 0, 63, 0, 0, 0),
    "response_failure": RESP.pack(11010, 0, 0, 0, 0, 0, 0, 0),
    "response_too_much_data": RESP.pack(0, 1, 0, 0, 0, 0, 0, 100) + b"x" * 100,
}

for folder, seeds in (("fuzz/corpus/echo_packet", packets), ("fuzz/corpus/echo_helper", messages)):
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)

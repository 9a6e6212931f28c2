#!/usr/bin/python3
"""A second, independent writer and reader of Corvane's strong envelope (format 2), made
from the layout table alone with PyNaCl, for the tests.

  format2_peer.py seal PASSFILE T M [SALT NONCE] < text > file
  format2_peer.py open PASSFILE < file > text

PASSFILE holds the pass phrase (all of it); T is the number of Argon2id passes, M its memory
in KiB; SALT (16 bytes) and NONCE (24 bytes) are hex and random when left out. A file that
does not open ends with status 1 and a line on standard error."""

import os
import struct
import sys

from nacl import bindings, exceptions, pwhash

MAGIC = bytes([0x43, 0x56, 0x58, 0x0D, 0x0A, 0x1A])
HEADER = struct.Struct("<6sBBIII16s24s")  # 60 bytes


def key_of(passphrase, salt, t, m):
    return pwhash.argon2id.kdf(32, passphrase, salt, opslimit=t, memlimit=m * 1024)


def seal(passphrase, text, t, m, salt, nonce):
    header = HEADER.pack(MAGIC, 2, 0, t, m, 1, salt, nonce)
    sealed = bindings.crypto_aead_xchacha20poly1305_ietf_encrypt(
        text, header, nonce, key_of(passphrase, salt, t, m))
    return header + sealed


def open_sealed(passphrase, data):
    if len(data) < HEADER.size + 16:
        raise ValueError("too short")
    magic, major, _minor, t, m, p, salt, nonce = HEADER.unpack(data[:HEADER.size])
    if magic != MAGIC or major != 2 or p != 1:
        raise ValueError("not a format 2.x file")
    return bindings.crypto_aead_xchacha20poly1305_ietf_decrypt(
        data[HEADER.size:], data[:HEADER.size], nonce, key_of(passphrase, salt, t, m))


def main(args):
    with open(args[1], "rb") as f:
        passphrase = f.read()
    data = sys.stdin.buffer.read()
    if args[0] == "seal":
        t, m = int(args[2]), int(args[3])
        salt = bytes.fromhex(args[4]) if len(args) > 4 else os.urandom(16)
        nonce = bytes.fromhex(args[5]) if len(args) > 5 else os.urandom(24)
        sys.stdout.buffer.write(seal(passphrase, data, t, m, salt, nonce))
        return 0
    try:
        sys.stdout.buffer.write(open_sealed(passphrase, data))
    except (ValueError, exceptions.CryptoError) as error:
        print("does not open: %s" % error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

#!/usr/bin/env python3
"""Writes the seed corpus of scorvane-fuzz (fuzz/corpus/), in the byte layout that
MatchEndFuzzer.cpp reads. Run it again after changing that layout."""
import math
import pathlib
import struct

ZERO, MAX = 0, 1  # id kinds; 2 + a 64-bit id; 3 + 4 * n: small id 1 + n


def text(b):
    return bytes([len(b)]) + b


def player(name, id_kind=2, pid=0, team=0, score=100, mmr=900.5):
    out = bytes([id_kind])
    if id_kind % 4 == 2:
        out += struct.pack("<Q", pid)
    out += text(name) + bytes([team])
    out += struct.pack("<6i", score, 1, 2, 3, 4, 5) + struct.pack("<I", score % 2)
    return out + struct.pack("<f", mmr)


def match(players, title=b"Alpha", flags=0b01111, teams=(3, 1), winner=0, local=0, changes=()):
    out = bytes([flags]) + text(title) + struct.pack("<i", 10)
    out += bytes([len(teams)]) + b"".join(struct.pack("<i", t) for t in teams)
    out += bytes([winner, local, len(players)]) + b"".join(players)
    out += bytes([len(changes)]) + b"".join(changes)
    return out


def append(turn, p):
    return bytes([0, turn]) + p


def pop(turn):
    return bytes([1, turn])


def erase(turn, index):
    return bytes([2, turn, index])


seeds = {
    "doubles": match([player(b"Nova7", pid=76561198000000001),
                      player(b"Quill", pid=76561198000000002, team=1)]),
    "hostile-names": match([
        player(b'=HYPERLINK("x")', pid=7), player(b"-Zen", pid=8, team=1),
        player(b"a,b\r\nc", pid=9), player(b"\tTab", pid=10, team=1),
        player(b"nul\x00byte", pid=11), player(b"\xff\xfe bad utf-8", pid=12),
        player(b'"quoted"', pid=13, team=1), player(b"  spaced  ", pid=14, team=1)],
        title=b'Ranked: "1v1" <Duel>'),
    "bots-and-duplicates": match([
        player(b"Bot A", ZERO), player(b"Same", 3 + 4 * 2), player(b"Bot B", ZERO, team=1),
        player(b"Same later", 3 + 4 * 2, team=1), player(b"Max", MAX),
        player(b"Ten", pid=10), player(b"Nine", pid=9)]),
    "odd-teams-and-ratings": match([
        player(b"Nan", pid=1, team=255, mmr=math.nan), player(b"Inf", pid=2, team=4, mmr=math.inf),
        player(b"-Inf", pid=3, team=1, mmr=-math.inf)],
        flags=0b10001, teams=(), winner=200),
    "no-playlist-no-winner": match([player(b"Solo", pid=5)], title=b"", flags=0b10000,
                                   teams=(2,)),
    "list-changes": match(
        [player(b"P%d" % i, pid=100 + i, team=i % 2) for i in range(6)],
        changes=[append(0, player(b"Joined", pid=200)), pop(2), erase(3, 1),
                 append(5, player(b"Late bot", ZERO)), pop(9)]),
    "sixty-four": match([player(b"Player %02d" % i, 3 + 4 * (i % 40), team=i % 4)
                         for i in range(64)], teams=(5, 4, 3, 2)),
}

folder = pathlib.Path(__file__).resolve().parent / "corpus"
folder.mkdir(exist_ok=True)
for name, data in seeds.items():
    (folder / name).write_bytes(data)

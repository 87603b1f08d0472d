#!/usr/bin/python3
"""Writes one face of a font collection (.ttc) as a plain font file, which the
program's font loader accepts where it refuses collections. A face over the
loader's 32 MiB limit is cut down to Latin, Cyrillic, kana and the CJK ideographs.
Run by the build."""
import argparse
import io
import sys

from fontTools import subset
from fontTools.ttLib import TTCollection

LIMIT = 32 * 1024 * 1024
FALLBACK_RANGES = [(0x20, 0x24F), (0x400, 0x45F), (0x2000, 0x206F), (0x3000, 0x30FF), (0x3400, 0x4DBF),
                   (0x4E00, 0x9FFF), (0xFF00, 0xFFEF)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--collection", required=True)
    parser.add_argument("--family", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    face = next((f for f in TTCollection(args.collection).fonts if f["name"].getDebugName(1) == args.family), None)
    if face is None:
        sys.exit(f"{args.collection}: no face named {args.family}")
    data = io.BytesIO()
    face.save(data)
    if len(data.getvalue()) > LIMIT:
        options = subset.Options()
        options.hinting = False
        subsetter = subset.Subsetter(options)
        subsetter.populate(unicodes=[c for lo, hi in FALLBACK_RANGES for c in range(lo, hi + 1)])
        subsetter.subset(face)
        data = io.BytesIO()
        face.save(data)
    with open(args.out, "wb") as out:
        out.write(data.getvalue())


if __name__ == "__main__":
    main()

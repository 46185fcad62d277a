#!/usr/bin/env python3
"""Lists the RT-11 directory of a volume image (block n at n x 512) the way kova's RT-11
panel shows it, for the expected listings of the tests. Written apart from the C++ code
so that the two can check each other.

  rt11_listing.py IMAGE [--raw]

Output: one header line "files F used U free R", then one 31-character line an entry:
name text, length, dd-Mon-yy, start block. Tentative entries count as empty areas,
empty entries of length 0 vanish, and runs of neighbouring empty areas are shown as one.
With --raw every directory entry is printed as it stands on the volume.
"""
import struct
import sys

R50 = " ABCDEFGHIJKLMNOPQRSTUVWXYZ$.*0123456789"
MONTHS = ["   ", "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct",
          "Nov", "Dec"]


def r50(word):
    return R50[(word // 1600) % 40] + R50[(word // 40) % 40] + R50[word % 40]


def entries(image):
    def seg_words(n):
        off = (6 + 2 * (n - 1)) * 512
        return struct.unpack("<512H", image[off:off + 1024])

    first = seg_words(1)
    extra = first[3]
    size = 7 + extra // 2
    seg = 1
    out = []
    while seg:
        w = seg_words(seg)
        block = w[4]
        i = 5
        while not (w[i] & 0o4000):
            status, n1, n2, typ, length, job, date = w[i:i + 7]
            out.append(dict(seg=seg, status=status, name=r50(n1) + r50(n2) + "." + r50(typ),
                            length=length, date=date, start=block))
            block += length
            i += size
        seg = w[1]
    return out


def date_text(d):
    if d == 0:
        return " " * 9
    year = 1972 + (d & 0o37) + 32 * (d >> 14)
    month = (d >> 10) & 0o17
    if month > 12:
        month = 0
    return "%2d-%s-%02d" % ((d >> 5) & 0o37, MONTHS[month], year % 100)


def listing(image):
    rows = []
    for e in entries(image):
        st = e["status"]
        free = bool(st & 0o1400)  # tentative or empty
        if free and e["length"] == 0:
            continue
        if free and rows and rows[-1]["free"]:
            rows[-1]["length"] += e["length"]
            continue
        rows.append(dict(free=free, perm=bool(st & 0o2000) and not free, **e))
    files = sum(1 for r in rows if r["perm"])
    used = sum(r["length"] for r in rows if r["perm"])
    free = sum(r["length"] for r in rows if r["free"])
    lines = ["files %d used %d free %d" % (files, used, free)]
    for r in rows:
        name = r["name"] if r["perm"] else "<unused>  "
        date = date_text(r["date"]) if r["perm"] else " " * 9
        lines.append("%s %4d %s %5d" % (name, r["length"], date, r["start"]))
    return lines


def main():
    image = open(sys.argv[1], "rb").read()
    if "--raw" in sys.argv:
        for e in entries(image):
            print("%d %06o %s %5d %06o %5d" % (e["seg"], e["status"], e["name"], e["length"],
                                              e["date"], e["start"]))
        return
    print("\n".join(listing(image)))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Damaged and hostile data volumes of a player, one per case.

usage: hostile_volume.py list
       hostile_volume.py CASE DATA_IMAGE DRIVE_SECTOR_SIZE EXPECT_FILE
       hostile_volume.py check DATA_IMAGE DRIVE_SECTOR_SIZE EXPECT_FILE

Rewrites the first partition of DATA_IMAGE (a player's data drive, exported
raw) as the volume of CASE: laid out by mkfs.fat, filled by mcopy and mmd
(the system's tools), then damaged or renamed here, entry by entry, the way
a broken or hostile player could hold it. EXPECT_FILE gets one line per HDS
file: "keep SHA256 NAME" for a file every successful update must put back as
it was, "bad NAME" for one an update must refuse (and name, as printed)
before its erase. "check" tells whether a volume holds every "keep" file
unchanged, read by mcopy.
"""

import hashlib
import os
import random
import struct
import subprocess
import sys
import tempfile

SOUND = "LICENSE.HDS"


def tool(name):
    for folder in ("/usr/sbin", "/sbin", "/usr/bin", "/bin"):
        if os.access(os.path.join(folder, name), os.X_OK):
            return os.path.join(folder, name)
    raise SystemExit(name + " is needed (dosfstools, mtools)")


def run(name, *args):
    subprocess.run((tool(name),) + args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   env=dict(os.environ, MTOOLSRC="/dev/null", LC_ALL="C.UTF-8"))


class Volume:
    """A FAT volume image and the numbers of its boot sector."""

    def __init__(self, path):
        self.path = path
        with open(path, "rb") as f:
            b = f.read(512)
        self.bps, self.spc = struct.unpack_from("<H", b, 11)[0], b[13]
        self.reserved, self.fats = struct.unpack_from("<H", b, 14)[0], b[16]
        self.root_entries = struct.unpack_from("<H", b, 17)[0]
        total = struct.unpack_from("<H", b, 19)[0] or struct.unpack_from("<I", b, 32)[0]
        self.fat_sectors = struct.unpack_from("<H", b, 22)[0] or struct.unpack_from("<I", b, 36)[0]
        root_sectors = (self.root_entries * 32 + self.bps - 1) // self.bps
        self.data = self.reserved + self.fats * self.fat_sectors + root_sectors
        self.clusters = (total - self.data) // self.spc
        self.bits = 12 if self.clusters < 4085 else 16 if self.clusters < 65525 else 32
        self.root_cluster = struct.unpack_from("<I", b, 44)[0] if self.bits == 32 else 0

    def read(self, at, n):
        with open(self.path, "rb") as f:
            f.seek(at)
            return bytearray(f.read(n))

    def write(self, at, data):
        with open(self.path, "r+b") as f:
            f.seek(at)
            f.write(data)

    def set_fat(self, cluster, value):
        for copy in range(self.fats):
            base = (self.reserved + copy * self.fat_sectors) * self.bps
            if self.bits == 12:
                at = base + cluster + cluster // 2
                v = struct.unpack("<H", self.read(at, 2))[0]
                v = (v & 0x000F) | (value & 0xFFF) << 4 if cluster & 1 else (v & 0xF000) | (value & 0xFFF)
                self.write(at, struct.pack("<H", v))
            elif self.bits == 16:
                self.write(base + cluster * 2, struct.pack("<H", value & 0xFFFF))
            else:
                self.write(base + cluster * 4, struct.pack("<I", value & 0x0FFFFFFF))

    def cluster_at(self, cluster):
        return (self.data + (cluster - 2) * self.spc) * self.bps

    def root(self):
        """The root folder's byte offset and size (its first cluster on FAT32)."""
        if self.bits == 32:
            return self.cluster_at(self.root_cluster), self.spc * self.bps
        return (self.reserved + self.fats * self.fat_sectors) * self.bps, self.root_entries * 32

    def entry(self, short_name):
        """The byte offset of the root's short entry NAME.EXT."""
        base, size = self.root()
        raw = short_name.split(".")[0].ljust(8).encode() + (short_name.split(".") + [""])[1].ljust(3).encode()
        entries = self.read(base, size)
        for at in range(0, size, 32):
            if entries[at:at + 11] == raw:
                return base + at
        raise SystemExit("no entry " + short_name)

    def first_cluster(self, entry_at):
        e = self.read(entry_at, 32)
        return struct.unpack_from("<H", e, 26)[0] | struct.unpack_from("<H", e, 20)[0] << 16

    def rename_long(self, placeholder, name):
        """Gives the long name of the root's file `placeholder` the characters
        of `name` (the same number of UTF-16 units); its short name stays."""
        base, size = self.root()
        entries = self.read(base, size)
        offsets = [1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30]
        parts = []  # (order, offset) of the long-name entries before a short one
        for at in range(0, size, 32):
            if entries[at] == 0:
                break
            if entries[at + 11] == 0x0F:
                parts.append((entries[at] & 0x1F, at))
                continue
            units = bytearray(26 * len(parts))
            for order, lat in parts:
                units[(order - 1) * 26:order * 26] = b"".join(bytes(entries[lat + o:lat + o + 2]) for o in offsets)
            text = units.decode("utf-16-le").split("\0")[0]
            if text == placeholder:
                new = name.encode("utf-16-le")
                for order, lat in parts:
                    for i, o in enumerate(offsets):
                        k = (order - 1) * 26 + i * 2
                        if k < len(new):
                            entries[lat + o:lat + o + 2] = new[k:k + 2]
                self.write(base, entries)
                return
            parts = []
        raise SystemExit("no long name " + placeholder)


def printable(name):
    """A name as the kit shows it: control characters as \\xHH."""
    return "".join("\\x%02X" % ord(c) if ord(c) < 0x20 or ord(c) == 0x7F else c for c in name)


def check(image, drive_sector, expect_file):
    """Whether every file the expectations keep is on the volume, unchanged."""
    with open(image, "rb") as f:
        mbr = f.read(512)
        start, count = struct.unpack_from("<II", mbr, 454)
        f.seek(start * drive_sector)
        volume = f.read(count * drive_sector)
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "volume.img")
        with open(path, "wb") as f:
            f.write(volume)
        out = os.path.join(tmp, "files")
        os.mkdir(out)
        subprocess.run((tool("mcopy"), "-n", "-i", path, "::/*", out), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, env=dict(os.environ, MTOOLSRC="/dev/null", LC_ALL="C.UTF-8"))
        missing = []
        with open(expect_file, encoding="utf-8") as f:
            for line in f:
                kind, _, rest = line.rstrip("\n").partition(" ")
                if kind != "keep":
                    continue
                digest, _, name = rest.partition(" ")
                try:
                    with open(os.path.join(out, name), "rb") as got:
                        if hashlib.sha256(got.read()).hexdigest() == digest:
                            continue
                    missing.append(name + " (different content)")
                except OSError:
                    missing.append(name + " (missing)")
    if missing:
        print("not on the player as it was: " + ", ".join(missing[:10]) + (" ..." if len(missing) > 10 else ""))
        return 1
    return 0


def content(name, size):
    return random.Random(name).randbytes(size)


def build(case, volume_path, drive_sector):
    """Makes the case's volume in `volume_path`; its expectations."""
    fat, sector, extra = 16, drive_sector, []
    if case == "fat12":
        fat, extra = 12, ["-s", "64"]
    if case == "boot_sectors_differ":
        sector = 4096 if drive_sector == 512 else 512
        extra = ["-s", "1" if sector == 4096 else "4"]
    if case in ("three_thousand_files", "more_hds_files_than_the_new_root_holds"):
        fat, extra = 32, ["-s", "1"]
    run("mkfs.fat", "-F", str(fat), "-S", str(sector), *extra, "-n", "HVXCAM", volume_path)
    expect = []
    tmp = tempfile.mkdtemp()

    def put(name, size, keep=True, target=None):
        local = os.path.join(tmp, "f%d" % len(os.listdir(tmp)))
        data = content(name, size)
        with open(local, "wb") as f:
            f.write(data)
        run("mcopy", "-i", volume_path, local, "::/" + (target or name))
        if keep:
            expect.append("keep %s %s" % (hashlib.sha256(data).hexdigest(), name))

    def put_named(name, size, keep=True):
        """A file whose long name is written here, character by character:
        mcopy changes some names (it drops combining accents) and refuses
        others."""
        units = len(name.encode("utf-16-le")) // 2
        placeholder = "P%c" % chr(ord("a") + len(expect)) + "+" * (units - 6) + ".hds"
        put(placeholder, size, keep=False)
        Volume(volume_path).rename_long(placeholder, name)
        if keep:
            data = content(placeholder, size)
            expect.append("keep %s %s" % (hashlib.sha256(data).hexdigest(), name))

    put(SOUND, 20000)
    vol = Volume(volume_path)
    clusterBytes = vol.spc * vol.bps
    if case in ("chain_loops", "chain_leaves_the_volume", "size_past_the_chain"):
        put("A.HDS", 3 * clusterBytes, keep=False)
        vol = Volume(volume_path)
        e = vol.entry("A.HDS")
        first = vol.first_cluster(e)
        if case == "chain_loops":
            vol.set_fat(first + 1, first)
        elif case == "chain_leaves_the_volume":
            vol.set_fat(first, vol.clusters + 100)
        else:
            vol.write(e + 28, struct.pack("<I", 7 * clusterBytes))
        expect.append("bad A.HDS")
    elif case == "chain_runs_on_past_the_size":
        # A 3-byte file whose chain runs through every cluster after it.
        put("A.HDS", 3)
        vol = Volume(volume_path)
        first = vol.first_cluster(vol.entry("A.HDS"))
        for c in range(first, vol.clusters + 1):
            vol.set_fat(c, c + 1)
        vol.set_fat(vol.clusters + 1, 0xFFFFFFF)
    elif case in ("fat12", "boot_sectors_differ"):
        put("A.HDS", 5 * clusterBytes + 17)
    elif case == "folder_that_holds_itself":
        run("mmd", "-i", volume_path, "::/SUB")
        vol = Volume(volume_path)
        sub = vol.first_cluster(vol.entry("SUB"))
        # SUB's third entry is a folder that is SUB itself.
        at = vol.cluster_at(sub) + 64
        vol.write(at, b"LOOP       \x10" + bytes(8) + struct.pack("<H", sub >> 16) + bytes(4) +
                  struct.pack("<H", sub & 0xFFFF) + bytes(4))
        put("B.HDS", 100)
    elif case in ("three_thousand_files", "more_hds_files_than_the_new_root_holds"):
        # 3,000 files of which 100 are HDS files; or 1,100 HDS files, more
        # than the root of the FAT16 volume the update makes holds (1,024
        # entries, the label and LICENSE.HDS among them).
        many = case == "three_thousand_files"
        names = ["F%04d.%s" % (i, "HDS" if not many or i % 30 == 0 else "DAT") for i in range(3000 if many else 1100)]
        for i in range(0, len(names), 500):
            locals_ = []
            for name in names[i:i + 500]:
                local = os.path.join(tmp, name)
                data = content(name, 40)
                with open(local, "wb") as f:
                    f.write(data)
                locals_.append(local)
                if name.endswith(".HDS"):
                    expect.append("keep %s %s" % (hashlib.sha256(data).hexdigest(), name))
            run("mcopy", "-i", volume_path, *locals_, "::/")
        if not many:
            expect.extend(["bad F1022.HDS", "bad F1099.HDS"])
    elif case == "names_beyond_ascii":
        for name in ("caf\u00e9.hds", "cafe\u0301.hds", "\u65e5\u672c\u8a9e.hds"):
            put_named(name, 1000)
    else:
        hostile = {
            "control_characters": "bell\a esc\x1b[2J.hds",
            "colon": "a:b.hds",
            "slash": "a/b.hds",
            "backslash": "..\\..\\evil.hds",
            "device_name": "NUL.hds",
        }[case]
        put_named(hostile, 500, keep=False)
        expect.append("bad " + printable(hostile))
    return expect


CASES = ["chain_runs_on_past_the_size", "chain_loops", "chain_leaves_the_volume", "size_past_the_chain",
         "fat12", "boot_sectors_differ", "folder_that_holds_itself", "three_thousand_files",
         "more_hds_files_than_the_new_root_holds",
         "names_beyond_ascii", "control_characters", "colon", "slash", "backslash", "device_name"]


def main():
    if sys.argv[1:] == ["list"]:
        print("\n".join(CASES))
        return
    if sys.argv[1] == "check":
        sys.exit(check(sys.argv[2], int(sys.argv[3]), sys.argv[4]))
    case, image, drive_sector, expect_file = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
    with open(image, "rb") as f:
        mbr = f.read(512)
    start, count = struct.unpack_from("<II", mbr, 454)
    with tempfile.TemporaryDirectory() as tmp:
        volume = os.path.join(tmp, "volume.img")
        with open(volume, "wb") as f:
            f.truncate(count * drive_sector)
        expect = build(case, volume, drive_sector)
        with open(volume, "rb") as f, open(image, "r+b") as out:
            out.seek(start * drive_sector)
            out.write(f.read())
    with open(expect_file, "w", encoding="utf-8", errors="surrogateescape") as f:
        f.write("\n".join(expect) + "\n")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Rounds of our engines beside fio and f3 on the same files; prints medians, ratios and goals.

Each round runs every comparison once, ours and the peer's back to back, so both see the same
load; the figure kept is the median over the rounds (ratios are the medians of the per-round
ratios). Called by run.sh, which builds the programs first.
"""
import argparse
import json
import os
import re
import statistics
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from program_timing import median_run_ms  # noqa: E402

MIB = 1_048_576
GIB = 1024 * MIB
SCAN_CELLS = 256          # the command-line scan's grid
SCAN_READ_CAP = 4 * MIB   # largest chunk of a linear scan
CHECK_CHUNK = 256 * 1024  # the double-read check's read size
CHECK_FILE = 8 * MIB      # the check reads at most this much of any one file
VOLUME_SAMPLE_MIB = 512   # volume benchmark sample: 2048 random 4 KiB reads and writes
VOLUME_RANDOM_IOS = 2048
CLIFF_MIB = 512           # the command-line cache-cliff default, in its 16 MiB chunks
CLIFF_CHUNK_MIB = 16
CLIFF_BURST_CHUNKS = CLIFF_MIB // CLIFF_CHUNK_MIB // 5  # the profile's burst is its first fifth of chunks
# Sizes whose verdicts must repeat: the smallest that can tell a cliff, one between, and the default.
CLIFF_SIZES_MIB = (160, 256, CLIFF_MIB)


class Bench:
    def __init__(self, args):
        self.build = Path(args.build)
        self.work = Path(args.work)
        self.engine = self.build / "bench" / "engines" / "engine-bench"
        self.drevon = self.build / "Drevon.app" / "Contents" / "MacOS" / "drevon"
        self.rounds = args.rounds
        self.source_machine = Path(args.machine)
        self.figures = {}

    # --- running things --------------------------------------------------------------------------

    def run(self, command, env=None):
        done = subprocess.run([str(c) for c in command], capture_output=True, text=True,
                              env={**os.environ, **(env or {})})
        if done.returncode != 0:
            sys.exit(f"failed ({done.returncode}): {' '.join(map(str, command))}\n{done.stdout}{done.stderr}")
        return done.stdout

    def engine_run(self, *args):
        line = self.run([self.engine, *args]).strip().splitlines()[-1]
        return {k: float(v) if re.fullmatch(r"-?[0-9.]+", v) else v
                for k, v in (pair.split("=", 1) for pair in line.split())}

    def fio(self, name, *flags):
        out = self.run(["fio", f"--name={name}", "--output-format=json", *flags])
        return json.loads(out[out.index("{"):])["jobs"][0]

    def in_turn(self, ours, peer):
        """Both results; who goes first alternates by round, since the second reader of a file may
        find it in a cache below this machine."""
        self.turn = not getattr(self, "turn", False)
        if self.turn:
            first = ours()
            return first, peer()
        first = peer()
        return ours(), first

    def keep(self, name, value):
        self.figures.setdefault(name, []).append(value)

    def median(self, name):
        return statistics.median(self.figures[name])

    # --- fixtures --------------------------------------------------------------------------------

    def data_file(self, name, mebibytes):
        path = self.work / name
        if not path.exists() or path.stat().st_size != mebibytes * MIB:
            self.run([self.engine, "make-file", path, mebibytes])
        return path

    def prepare_check_files(self):
        self.check_dir = self.work / "check-1GiB"
        self.check_dir.mkdir(exist_ok=True)
        self.check_files = [self.data_file(f"check-1GiB/part-{i:03}.bin", CHECK_FILE // MIB)
                            for i in range(GIB // CHECK_FILE)]

    def prepare(self):
        self.small_image = self.data_file("image-256MiB.img", 256)
        self.image = self.data_file("image-2GiB.img", 2048)
        self.prepare_check_files()
        self.scratch = self.work / "scratch"
        self.scratch.mkdir(exist_ok=True)
        self.machine = self.work / "eight-disks"
        self.run([Path(__file__).with_name("make-eight-disk-machine.py"), self.source_machine, self.machine])

    # --- comparisons -----------------------------------------------------------------------------

    def surface(self):
        block = min(self.image.stat().st_size // SCAN_CELLS, SCAN_READ_CAP)
        ours, peer = self.in_turn(lambda: self.engine_run("surface", self.image),
                                  lambda: self.fio("surface", f"--filename={self.image}", "--rw=read", "--direct=1",
                                                   "--ioengine=psync", f"--bs={block}"))
        peer_mbps = peer["read"]["bw_bytes"] / MIB
        self.keep("surface ours MB/s", ours["MBps"])
        self.keep("surface fio MB/s", peer_mbps)
        self.keep("surface ratio", ours["MBps"] / peer_mbps)
        self.keep("scan peak MiB, 2 GiB", ours["maxRssKiB"] / 1024)
        small = self.engine_run("surface", self.small_image)
        self.keep("scan peak MiB, 256 MiB", small["maxRssKiB"] / 1024)

    def seek(self):
        ours, peer = self.in_turn(lambda: self.engine_run("seek", self.image, 100),
                                  lambda: self.fio("seek", f"--filename={self.image}", "--rw=randread", "--bs=4k",
                                                   "--iodepth=1", "--direct=1", "--ioengine=psync",
                                                   "--number_ios=400", "--randrepeat=0"))
        self.keep("seek 4K ours IOPS", ours["iops4k"])
        self.keep("seek 4K fio IOPS", peer["read"]["iops"])
        self.keep("seek 4K ratio", ours["iops4k"] / peer["read"]["iops"])

    def consistency(self):
        ours, peer = self.in_turn(
            lambda: self.engine_run("consistency", self.check_dir, GIB // MIB),
            lambda: self.fio("consistency", f"--directory={self.check_dir}",
                             "--filename=" + ":".join(p.name for p in self.check_files), "--rw=read",
                             "--direct=1", "--ioengine=psync", f"--bs={CHECK_CHUNK}",
                             "--file_service_type=sequential", "--loops=2"))
        if int(ours["bytesTwice"]) != GIB:
            sys.exit(f"the double-read check verified {ours['bytesTwice']} bytes, not 1 GiB")
        reads = peer["read"]["runtime"] / 1000
        hashing = self.engine_run("sha256", 2 * GIB, CHECK_CHUNK)["seconds"]
        self.keep("check ours s", ours["seconds"])
        self.keep("check fio 2 reads s", reads)
        self.keep("check SHA-256 s", hashing)
        self.keep("check ratio to reads+hash", ours["seconds"] / (reads + hashing))
        self.keep("check ratio to slower alone", ours["seconds"] / max(reads, hashing))

    def commands(self):
        def timed(args, env, runs):
            return median_run_ms([self.drevon, *args], runs, env)
        fixture = {"DREVON_HOST_FIXTURE": str(self.machine)}
        disks = json.loads(self.run([self.drevon, "status", "--json"], fixture))
        self.disk_count = len(disks) if isinstance(disks, list) else len(disks.get("drives", disks))
        self.keep("status --json ms", timed(["status", "--json"], fixture, 11))
        self.keep("--version ms", timed(["--version"], {}, 21))
        # What starting any program costs on this machine at the moment: the floor under both.
        self.keep("/bin/true ms", median_run_ms(["/bin/true"], 21))

    def dd_direct(self, block_mib, count, *flags):
        """MB/s of dd writing zeros uncached into a file of the scratch folder, which it then removes."""
        target = self.scratch / "dd-direct.bin"
        done = subprocess.run(["dd", "if=/dev/zero", f"of={target}", f"bs={block_mib}M", f"count={count}",
                               "oflag=direct", *flags], capture_output=True, text=True)
        target.unlink(missing_ok=True)
        match = re.search(r"^(\d+) bytes .* copied, ([0-9.]+) s", done.stderr, re.MULTILINE)
        if done.returncode != 0 or not match:
            sys.exit(f"dd failed:\n{done.stderr}")
        return int(match.group(1)) / MIB / float(match.group(2))

    def capacity(self):
        def peers():
            written = self.f3_speed(self.run(["f3write", "--start-at=1", "--end-at=1", self.scratch]), "writing")
            read = self.f3_speed(self.run(["f3read", "--start-at=1", "--end-at=1", self.scratch]), "reading")
            for leftover in self.scratch.glob("*.h2w"):
                leftover.unlink()
            # The disk's own speed for one uncached 1 MiB write after another, flushed at the end.
            return written, read, self.dd_direct(1, GIB // MIB, "conv=fsync")

        ours, (written, read, dd) = self.in_turn(lambda: self.engine_run("capacity", self.scratch, GIB // MIB), peers)
        self.keep("capacity write ours MB/s", ours["writeMBps"])
        self.keep("capacity write f3write MB/s", written)
        self.keep("capacity write dd direct MB/s", dd)
        self.keep("capacity verify ours MB/s", ours["verifyMBps"])
        self.keep("capacity verify f3read MB/s", read)
        self.keep("capacity write ratio", ours["writeMBps"] / written)
        self.keep("capacity write ratio to dd", ours["writeMBps"] / dd)
        self.keep("capacity verify ratio", ours["verifyMBps"] / read)

    def cache_cliff(self):
        ours, peer = self.in_turn(lambda: self.engine_run("cache-cliff", self.scratch, CLIFF_MIB, CLIFF_CHUNK_MIB),
                                  lambda: self.dd_direct(CLIFF_CHUNK_MIB, CLIFF_BURST_CHUNKS))
        self.keep("cache-cliff burst ours MB/s", ours["burstMBps"])
        self.keep("cache-cliff dd direct MB/s", peer)
        self.keep("cache-cliff burst ratio", ours["burstMBps"] / peer)
        self.keep(f"cache-cliff verdict {CLIFF_MIB}", ours["verdict"])
        self.keep(f"cache-cliff rates {CLIFF_MIB}", ours["rates"])
        for size in CLIFF_SIZES_MIB[:-1]:
            profile = self.engine_run("cache-cliff", self.scratch, size, CLIFF_CHUNK_MIB)
            self.keep(f"cache-cliff verdict {size}", profile["verdict"])
            self.keep(f"cache-cliff rates {size}", profile["rates"])

    def cliff_verdicts(self):
        return "; ".join(f"{size} MiB {', '.join(self.figures[f'cache-cliff verdict {size}'])}"
                         for size in CLIFF_SIZES_MIB)

    def cliff_goals(self):
        return [(f"cache-cliff verdict at {size} MiB the same in every round",
                 len(set(self.figures[f"cache-cliff verdict {size}"])) == 1) for size in CLIFF_SIZES_MIB]

    @staticmethod
    def f3_speed(output, verb):
        match = re.search(rf"Average {verb} speed: ([0-9.]+) (MB|GB|KB)/s", output)
        if not match:
            sys.exit(f"no {verb} speed in f3 output:\n{output}")
        return float(match.group(1)) * {"KB": 1 / 1024, "MB": 1, "GB": 1024}[match.group(2)]

    def volume(self):
        ours = self.engine_run("volume", self.scratch, VOLUME_SAMPLE_MIB)
        target = self.scratch / "fio-volume.bin"
        common = [f"--filename={target}", f"--size={VOLUME_SAMPLE_MIB}m", "--direct=1", "--ioengine=psync"]
        seq_write = self.fio("seqw", *common, "--rw=write", "--bs=1m", "--end_fsync=1")["write"]["bw_bytes"] / MIB
        seq_read = self.fio("seqr", *common, "--rw=read", "--bs=1m")["read"]["bw_bytes"] / MIB
        random_ios = [f"--number_ios={VOLUME_RANDOM_IOS}", "--bs=4k"]
        rand_write = self.fio("randw", *common, *random_ios, "--rw=randwrite", "--end_fsync=1")["write"]["iops"]
        rand_read = self.fio("randr", *common, *random_ios, "--rw=randread")["read"]["iops"]
        target.unlink()
        for name, value in [("volume seq write ours MB/s", ours["seqWriteMBps"]),
                            ("volume seq write fio MB/s", seq_write),
                            ("volume seq read ours MB/s", ours["seqReadMBps"]),
                            ("volume seq read fio MB/s", seq_read),
                            ("volume 4K write ours IOPS", ours["randWriteIOPS"]),
                            ("volume 4K write fio IOPS", rand_write),
                            ("volume 4K read ours IOPS", ours["randReadIOPS"]),
                            ("volume 4K read fio IOPS", rand_read)]:
            self.keep(name, value)

    # --- report ----------------------------------------------------------------------------------

    def report(self):
        m = self.median
        print(f"\nmedians of {self.rounds} rounds, load average {os.getloadavg()[0]:.1f} at the end")
        print(f"surface scan, full linear         ours {m('surface ours MB/s'):9.1f} MB/s   fio {m('surface fio MB/s'):9.1f} MB/s   ratio {m('surface ratio'):.3f}")
        print(f"random seek, 4 KiB                ours {m('seek 4K ours IOPS'):9.1f} IOPS   fio {m('seek 4K fio IOPS'):9.1f} IOPS   ratio {m('seek 4K ratio'):.3f}")
        print(f"double-read check, 1 GiB          ours {m('check ours s'):9.3f} s      fio 2 reads {m('check fio 2 reads s'):.3f} s + SHA-256 {m('check SHA-256 s'):.3f} s")
        print(f"                                  ratio to reads + hash {m('check ratio to reads+hash'):.3f}, to the slower alone {m('check ratio to slower alone'):.3f}")
        print(f"drevon status --json, {self.disk_count} disks    {m('status --json ms'):9.1f} ms")
        print(f"drevon --version                  {m('--version ms'):9.1f} ms   (/bin/true {m('/bin/true ms'):.1f} ms)")
        print(f"full scan peak resident size      2 GiB image {m('scan peak MiB, 2 GiB'):.1f} MiB, 256 MiB image {m('scan peak MiB, 256 MiB'):.1f} MiB")
        print(f"fake capacity, 1 GiB              write ours {m('capacity write ours MB/s'):.1f} MB/s, f3write {m('capacity write f3write MB/s'):.1f} MB/s,"
              f" dd bs=1M oflag=direct {m('capacity write dd direct MB/s'):.1f} MB/s; ratios {m('capacity write ratio'):.3f}, {m('capacity write ratio to dd'):.3f}")
        print(f"                                  verify ours {m('capacity verify ours MB/s'):.1f} MB/s, f3read {m('capacity verify f3read MB/s'):.1f} MB/s;"
              f" ratio {m('capacity verify ratio'):.3f}")
        print(f"cache cliff, {CLIFF_MIB} MiB in {CLIFF_CHUNK_MIB} MiB    burst ours {m('cache-cliff burst ours MB/s'):.1f} MB/s,"
              f" dd oflag=direct {m('cache-cliff dd direct MB/s'):.1f} MB/s, ratio {m('cache-cliff burst ratio'):.3f};"
              f" verdicts {self.cliff_verdicts()}")
        print(f"volume benchmark, {VOLUME_SAMPLE_MIB} MiB          seq write ours {m('volume seq write ours MB/s'):.1f} / fio {m('volume seq write fio MB/s'):.1f} MB/s,"
              f" seq read ours {m('volume seq read ours MB/s'):.1f} / fio {m('volume seq read fio MB/s'):.1f} MB/s")
        print(f"                                  4K write ours {m('volume 4K write ours IOPS'):.0f} / fio {m('volume 4K write fio IOPS'):.0f} IOPS,"
              f" 4K read ours {m('volume 4K read ours IOPS'):.0f} / fio {m('volume 4K read fio IOPS'):.0f} IOPS")

        goals = [
            ("surface scan / fio >= 0.95", m("surface ratio") >= 0.95),
            ("4 KiB seek IOPS / fio >= 0.9", m("seek 4K ratio") >= 0.9),
            ("double-read check <= 1.05 x (2 reads + hash)", m("check ratio to reads+hash") <= 1.05),
            ("status --json over 8 disks <= 150 ms", self.disk_count == 8 and m("status --json ms") <= 150),
            ("--version <= 10 ms", m("--version ms") <= 10),
            ("2 GiB scan peak <= 64 MiB", m("scan peak MiB, 2 GiB") <= 64),
            ("cache-cliff burst within 10 % of dd oflag=direct", abs(m("cache-cliff burst ratio") - 1) <= 0.1),
            ("capacity write / f3write >= 0.9", m("capacity write ratio") >= 0.9),
            ("capacity write / dd bs=1M oflag=direct >= 0.95", m("capacity write ratio to dd") >= 0.95),
            ("capacity verify ahead of f3read", m("capacity verify ratio") > 1),
            ("2 GiB scan peak <= 256 MiB scan peak + 8 MiB",
             m("scan peak MiB, 2 GiB") <= m("scan peak MiB, 256 MiB") + 8),
            *self.cliff_goals(),
        ]
        return self.print_goals(goals)

    def report_cache_cliff(self):
        """The cache-cliff step alone: each round's verdicts and chunk speeds, and whether each size repeats."""
        print(f"\ncache cliff, {self.rounds} rounds, load average {os.getloadavg()[0]:.1f} at the end")
        for size in CLIFF_SIZES_MIB:
            for verdict, rates in zip(self.figures[f"cache-cliff verdict {size}"],
                                      self.figures[f"cache-cliff rates {size}"]):
                print(f"{size} MiB  {verdict:<10} {rates}")
        return self.print_goals(self.cliff_goals())

    def report_consistency(self):
        """The double-read step alone: each round's figures, their medians and the goal."""
        m = self.median
        for ours, reads, hashing, ratio in zip(*(self.figures[f"check {name}"] for name in (
                "ours s", "fio 2 reads s", "SHA-256 s", "ratio to reads+hash"))):
            print(f"ours {ours:.3f} s   fio 2 reads {reads:.3f} s + SHA-256 {hashing:.3f} s   ratio {ratio:.3f}")
        print(f"\ndouble-read check, {self.rounds} rounds, load average {os.getloadavg()[0]:.1f} at the end:"
              f" ours {m('check ours s'):.3f} s, fio 2 reads {m('check fio 2 reads s'):.3f} s +"
              f" SHA-256 {m('check SHA-256 s'):.3f} s, ratio {m('check ratio to reads+hash'):.3f},"
              f" to the slower alone {m('check ratio to slower alone'):.3f}")
        return self.print_goals([("double-read check <= 1.05 x (2 reads + hash)",
                                  m("check ratio to reads+hash") <= 1.05)])

    @staticmethod
    def print_goals(goals):
        print()
        for name, held in goals:
            print(f"{'holds' if held else 'FAILS'}  {name}")
        return all(held for _, held in goals)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--machine", required=True)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--only", choices=["cache-cliff", "consistency"], help="run this comparison alone")
    args = parser.parse_args()
    bench = Bench(args)
    if args.only == "cache-cliff":
        bench.scratch = bench.work / "scratch"
        bench.scratch.mkdir(exist_ok=True)
        print(f"load average {os.getloadavg()[0]:.1f} at the start", flush=True)
        for number in range(1, bench.rounds + 1):
            bench.cache_cliff()
            print(f"round {number}: cache-cliff {bench.cliff_verdicts()}, load average {os.getloadavg()[0]:.1f}",
                  flush=True)
        sys.exit(0 if bench.report_cache_cliff() else 1)
    if args.only == "consistency":
        bench.prepare_check_files()
        print(f"load average {os.getloadavg()[0]:.1f} at the start", flush=True)
        for number in range(1, bench.rounds + 1):
            bench.consistency()
            print(f"round {number}: check {bench.figures['check ratio to reads+hash'][-1]:.3f},"
                  f" load average {os.getloadavg()[0]:.1f}", flush=True)
        sys.exit(0 if bench.report_consistency() else 1)
    bench.prepare()
    print(f"load average {os.getloadavg()[0]:.1f} at the start", flush=True)
    for number in range(1, bench.rounds + 1):
        for step in (bench.surface, bench.seek, bench.consistency, bench.commands, bench.capacity, bench.cache_cliff,
                     bench.volume):
            step()
        print(f"round {number}: surface {bench.figures['surface ratio'][-1]:.3f},"
              f" seek {bench.figures['seek 4K ratio'][-1]:.3f},"
              f" check {bench.figures['check ratio to reads+hash'][-1]:.3f},"
              f" status {bench.figures['status --json ms'][-1]:.1f} ms,"
              f" version {bench.figures['--version ms'][-1]:.1f} ms,"
              f" capacity write / f3write {bench.figures['capacity write ratio'][-1]:.3f},"
              f" / dd {bench.figures['capacity write ratio to dd'][-1]:.3f},"
              f" cache-cliff {', '.join(bench.figures[f'cache-cliff verdict {size}'][-1] for size in CLIFF_SIZES_MIB)},"
              f" load average {os.getloadavg()[0]:.1f}", flush=True)
    sys.exit(0 if bench.report() else 1)


if __name__ == "__main__":
    main()

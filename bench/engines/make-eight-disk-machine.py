#!/usr/bin/env python3
"""Builds a simulated machine with eight drives for timing the status command.

The Mac mini of the test machines has three drives (boot SSD, an internal hard disk and a USB
SSD; its APFS container disk is no drive of its own). Three more internal hard disks are cloned
from its disk1 and two more USB SSDs from its disk3, each with its own identifier, port, volume name and mount point, so the machine reads as
the Mac mini with four more drives attached.

    make-eight-disk-machine.py SOURCE_MACHINE_FOLDER TARGET_FOLDER
"""
import copy
import json
import plistlib
import re
import shutil
import sys
from pathlib import Path

# new disk: (cloned disk, its port in the registry, the port's new name, old and new volume name)
CLONES = {
    "disk4": ("disk1", "PRT1", "PRT2", "Archive", "Archive 2"),
    "disk5": ("disk1", "PRT1", "PRT3", "Archive", "Archive 3"),
    "disk6": ("disk3", "SSP2", "SSP3", "SSD BACKUP", "SSD BACKUP 2"),
    "disk7": ("disk3", "SSP2", "SSP4", "SSD BACKUP", "SSD BACKUP 3"),
    "disk8": ("disk1", "PRT1", "PRT4", "Archive", "Archive 4"),
}


def renamed(value, old, new, old_volume, new_volume):
    """A deep copy with every identifier of disk `old` and its volume name replaced."""
    if isinstance(value, dict):
        return {renamed(k, old, new, old_volume, new_volume): renamed(v, old, new, old_volume, new_volume)
                for k, v in value.items()}
    if isinstance(value, list):
        return [renamed(v, old, new, old_volume, new_volume) for v in value]
    if isinstance(value, str):
        value = re.sub(rf"{old}(?![0-9])", new, value)
        return value.replace(old_volume, new_volume)
    return copy.deepcopy(value)


def read_json(path):
    return json.loads(path.read_text())


def write_json(path, value):
    path.write_text(json.dumps(value, indent=2, ensure_ascii=False) + "\n")


def find_port(node, name, parent=None):
    if node.get("name") == name:
        return node, parent
    for child in node.get("children", []):
        found = find_port(child, name, node)
        if found[0] is not None:
            return found
    return None, None


def main(source, target):
    source, target = Path(source), Path(target)
    if target.exists():
        shutil.rmtree(target)
    shutil.copytree(source, target)

    listing_path = target / "diskutil" / "list.plist"
    listing = plistlib.loads(listing_path.read_bytes())
    registry = read_json(target / "ioreg.json")
    arbitration = read_json(target / "diskarbitration.json")
    volumes = read_json(target / "volumes.json")

    for new, (old, port, new_port, old_volume, new_volume) in CLONES.items():
        def clone(value):
            return renamed(value, old, new, old_volume, new_volume)

        for kind in ("diskutil/info", "smart", "smartctl", "images"):
            for path in sorted((source / kind).glob(f"{old}*")) if (source / kind).exists() else []:
                suffix = path.name[len(old):]
                if suffix[:1].isdigit():
                    continue
                destination = target / kind / f"{new}{suffix}"
                if path.suffix == ".plist":
                    destination.write_bytes(plistlib.dumps(clone(plistlib.loads(path.read_bytes()))))
                elif path.suffix == ".json":
                    write_json(destination, clone(read_json(path)))
                elif path.suffix == ".txt":
                    destination.write_text(clone(path.read_text()))
                else:
                    shutil.copyfile(path, destination)

        entry = next(e for e in listing["AllDisksAndPartitions"] if e["DeviceIdentifier"] == old)
        listing["AllDisksAndPartitions"].append(clone(entry))
        listing["AllDisks"] += [clone(d) for d in listing["AllDisks"] if re.fullmatch(rf"{old}(s\d+)?", d)]
        listing["WholeDisks"].append(new)
        listing["VolumesFromDisks"].append(new_volume)

        node, parent = find_port(registry, port)
        copied = clone(node)
        copied["name"] = new_port
        parent["children"].append(copied)

        descriptions = arbitration["descriptions"]
        for key in [k for k in descriptions if re.fullmatch(rf"{old}(s\d+)?", k)]:
            descriptions[clone(key)] = clone(descriptions[key])

        volumes[f"/Volumes/{new_volume}"] = copy.deepcopy(volumes[f"/Volumes/{old_volume}"])

    listing_path.write_bytes(plistlib.dumps(listing))
    write_json(target / "ioreg.json", registry)
    write_json(target / "diskarbitration.json", arbitration)
    write_json(target / "volumes.json", volumes)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])

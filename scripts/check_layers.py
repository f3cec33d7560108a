#!/usr/bin/env python3
"""Checks that the folders of src/ include only their own floor and the floors below it.

Usage: check_layers.py [SRC_DIR]   (default: the src/ folder beside this script's folder)
Prints every include that points up or sideways, as FILE:LINE: FROM includes TO, and exits 1 when
there is any; exits 2 when a folder of src/ has no floor in the table below.
"""
import os
import re
import sys

ENGINE_BASE = ["engine/core", "engine/math"]
ENGINE_BELOW_LOOP = ENGINE_BASE + ["engine/scene", "engine/input", "engine/mesh", "engine/ui",
                                   "engine/physics", "engine/render", "engine/audio"]
ENGINE_ALL = ENGINE_BELOW_LOOP + ["engine/loop"]

# What each floor may include besides itself.
MAY_INCLUDE = {
    "engine/math": [],
    "engine/core": ["engine/math"],
    "engine/scene": ENGINE_BASE,
    "engine/input": ENGINE_BASE,
    "engine/mesh": ENGINE_BASE + ["engine/scene"],
    "engine/physics": ENGINE_BASE + ["engine/scene", "engine/mesh"],
    # Sounds play on contact, so the audio sits on the physics; buttons click, so the interface
    # sits on the audio.
    "engine/audio": ENGINE_BASE + ["engine/scene", "engine/mesh", "engine/physics"],
    "engine/ui": ENGINE_BASE + ["engine/scene", "engine/input", "engine/audio"],
    "engine/render": ENGINE_BASE + ["engine/scene", "engine/mesh", "engine/ui", "engine/input"],
    "engine/loop": ENGINE_BELOW_LOOP,
    "catalogue": ENGINE_BASE + ["engine/scene", "engine/mesh"],
    "solver": ENGINE_BASE + ["engine/scene", "engine/mesh", "catalogue"],
    "export": ENGINE_BASE + ["engine/scene", "engine/mesh", "catalogue", "solver"],
    "world": ENGINE_BELOW_LOOP + ["catalogue", "solver"],
    "culling": ENGINE_BELOW_LOOP + ["catalogue", "solver", "world"],
    "player": ENGINE_BELOW_LOOP + ["catalogue", "solver", "world"],
    "gameplay": ENGINE_ALL + ["catalogue", "solver", "world", "player"],
    "app": ENGINE_ALL + ["catalogue", "solver", "export", "world", "culling", "player", "gameplay"],
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def floor_of(path):
    """The floor of a path relative to src/: engine/<folder> or the top folder."""
    parts = path.split("/")
    if parts[0] == "engine" and len(parts) > 2:
        return "/".join(parts[:2])
    return parts[0] if len(parts) > 1 else None


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "src")
    src = os.path.normpath(src)
    unknown = set()
    faults = []
    for root, folders, files in os.walk(src):
        folders.sort()
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(root, name)
            rel = os.path.relpath(path, src).replace(os.sep, "/")
            here = floor_of(rel)
            if here is None:
                continue
            if here not in MAY_INCLUDE:
                unknown.add(here)
                continue
            with open(path, encoding="utf-8") as file:
                for number, line in enumerate(file, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    target = floor_of(match.group(1))
                    # Includes of the same folder's files ("SceneView.h") and of other trees stay out.
                    if target is None or target == here or target not in MAY_INCLUDE:
                        continue
                    if target not in MAY_INCLUDE[here]:
                        faults.append(f"{path}:{number}: {here} includes {match.group(1)}")
    for folder in sorted(unknown):
        print(f"{src}/{folder}: this folder has no floor in scripts/check_layers.py", file=sys.stderr)
    for fault in faults:
        print(fault)
    if unknown:
        return 2
    if faults:
        return 1
    print(f"every include of {src} looks down")
    return 0


if __name__ == "__main__":
    sys.exit(main())

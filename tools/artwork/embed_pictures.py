#!/usr/bin/env python3
"""Puts the pictures that lantrix_artwork draws (resources/pictures/) into the form designs
(resources/forms/*.json), as the designs carry their pictures: base64 under "$picture".

Run from the repository's root after lantrix_artwork:  python3 tools/artwork/embed_pictures.py
"""
import base64
import json
import pathlib
import sys
from collections import OrderedDict

ROOT = pathlib.Path(__file__).resolve().parents[2]
PICTURES = ROOT / "resources" / "pictures"

# (design, control name, index or None, "Properties" or "Bag", property, picture file)
PLACES = [
    ("frmMain", "Image1", None, "Properties", "Picture", "imgRelogio.png"),
]


def find(controls, name, index):
    for control in controls:
        if control["Name"] == name and control.get("Index") == index:
            return control
        found = find(control.get("Controls", []), name, index)
        if found is not None:
            return found
    return None


def main():
    designs = {}
    for design, name, index, part, prop, picture in PLACES:
        path = ROOT / "resources" / "forms" / (design + ".json")
        if design not in designs:
            designs[design] = (path, json.loads(path.read_text(encoding="utf-8"), object_pairs_hook=OrderedDict))
        control = find(designs[design][1]["Controls"], name, index)
        if control is None:
            sys.exit(f"{design}: no control {name}({index})")
        data = base64.b64encode((PICTURES / picture).read_bytes()).decode("ascii")
        control.setdefault(part, OrderedDict())[prop] = OrderedDict([("$picture", data)])
    for path, document in designs.values():
        path.write_text(json.dumps(document, indent=2, ensure_ascii=False) + "\n", encoding="utf-8")
        print(f"updated {path.relative_to(ROOT)}")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Puts the pictures that our artwork programs draw (resources/pictures/, resources/antenna/,
resources/dravik/) into the form designs (resources/forms/*.json), as the designs carry their
pictures: base64 under "$picture" (or "$bytes" for the alpha image control's file bytes).

Run from the repository's root after lantrix_artwork:  python3 tools/artwork/embed_pictures.py
"""
import base64
import json
import pathlib
import sys
from collections import OrderedDict

ROOT = pathlib.Path(__file__).resolve().parents[2]
RESOURCES = ROOT / "resources"

# (design, control name, index or None, "Properties" or "Bag", property, file under resources/,
# tag): pictures go in as "$picture", the alpha image control's file bytes as "$bytes".
PLACES = [
    ("frmMain", "Image1", None, "Properties", "Picture", "pictures/imgRelogio.png", "$picture"),
    ("frmPesquisaDispositivos", "cmdClose", None, "Bag", "Picture", "pictures/cmdClose.png", "$picture"),
    ("frmPesquisaDispositivos", "imgFundoDetalhes", None, "Properties", "Picture", "pictures/FrameDetails.png",
     "$picture"),
    ("frmPesquisaDispositivos", "imgBorvane", None, "Properties", "Picture", "pictures/imgBorvaneGrey.png",
     "$picture"),
    ("frmPesquisaDispositivos", "imgBorvane", None, "Properties", "MouseIcon", "dravik/imgHand.ico", "$picture"),
    ("frmPesquisaDispositivos", "imgBorvaneColor", None, "Properties", "Picture", "pictures/imgBorvaneColor.png",
     "$picture"),
    ("frmPesquisaDispositivos", "imgBorvaneGrey", None, "Properties", "Picture", "pictures/imgBorvaneGrey.png",
     "$picture"),
    ("frmPesquisaDispositivos", "ilsIcons", None, "Bag", "Picture1", "pictures/ilsUncheck.png", "$picture"),
    ("frmPesquisaDispositivos", "ilsIcons", None, "Bag", "Picture2", "pictures/ilsCheck.png", "$picture"),
    ("frmPesquisaDispositivos", "ilsIcons", None, "Bag", "Picture3", "pictures/ilsInactive.png", "$picture"),
] + [("frmPesquisaDispositivos", "P_BVAntena", k, "Bag", "image", f"antenna/antenna{k}.ico", "$bytes")
     for k in range(1, 5)]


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
    for design, name, index, part, prop, picture, tag in PLACES:
        path = ROOT / "resources" / "forms" / (design + ".json")
        if design not in designs:
            designs[design] = (path, json.loads(path.read_text(encoding="utf-8"), object_pairs_hook=OrderedDict))
        control = find(designs[design][1]["Controls"], name, index)
        if control is None:
            sys.exit(f"{design}: no control {name}({index})")
        data = base64.b64encode((RESOURCES / picture).read_bytes()).decode("ascii")
        control.setdefault(part, OrderedDict())[prop] = OrderedDict([(tag, data)])
    for path, document in designs.values():
        path.write_text(json.dumps(document, indent=2, ensure_ascii=False) + "\n", encoding="utf-8")
        print(f"updated {path.relative_to(ROOT)}")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Rewrites scene files in the house style: objects indented, short lists and small
objects kept on one line. Usage: scripts/format_scene.py FILE..."""
import json
import sys


def fmt(v, indent=0, width=100):
    pad = "  " * indent
    one = json.dumps(v, ensure_ascii=False)
    if len(one) + len(pad) <= width and not (isinstance(v, dict) and ("children" in v or "components" in v)):
        return one
    if isinstance(v, dict):
        items = [f'{pad}  {json.dumps(k)}: {fmt(x, indent + 1, width)}' for k, x in v.items()]
        return "{\n" + ",\n".join(items) + "\n" + pad + "}"
    if isinstance(v, list):
        items = [pad + "  " + fmt(x, indent + 1, width) for x in v]
        return "[\n" + ",\n".join(items) + "\n" + pad + "]"
    return one


for path in sys.argv[1:]:
    with open(path, encoding="utf-8") as f:
        doc = json.load(f)
    with open(path, "w", encoding="utf-8") as f:
        f.write(fmt(doc) + "\n")

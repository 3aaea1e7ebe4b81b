#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Reads a JSON result back with the standard parser and prints its facts one per line,
paths in hex so that any name survives the trip:

  version <text>          start_folder <hex> <bytes hex or ->
  files_searched <n>      totals <duplicates> <redundant_copies> <reclaimable_bytes>
  option <key> <value as JSON>
  file <group> <sha256> <size> <path hex> <path_bytes hex or ->
  skipped <path hex> <path_bytes hex or -> <reason>

With a CSV result of the same files as a second argument, also prints "csv same" when
both hold the same groups (digest, size, paths), or "csv differs" with both sides.
"""
import base64
import csv
import json
import sys


def hexed(text):
    return text.encode("utf-8").hex()


def exact(obj, key):
    raw = obj.get(key + "_bytes")
    return base64.b64decode(raw, validate=True).hex() if raw is not None else "-"


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        doc = json.load(f)
    print("version", doc["version"])
    print("start_folder", hexed(doc["start_folder"]), exact(doc, "start_folder"))
    print("files_searched", doc["files_searched"])
    print("totals", doc["duplicates"], doc["redundant_copies"], doc["reclaimable_bytes"])
    for key, value in doc["options"].items():
        print("option", key, json.dumps(value))
    for n, group in enumerate(doc["groups"]):
        for item in group["files"]:
            print("file", n, group["sha256"], group["size"], hexed(item["path"]), exact(item, "path"))
    for item in doc["skipped"]:
        print("skipped", hexed(item["path"]), exact(item, "path"), item["reason"])

    if len(sys.argv) > 2:
        from_json = sorted((g["sha256"], g["size"], sorted(f["path"] for f in g["files"])) for g in doc["groups"])
        with open(sys.argv[2], encoding="utf-8-sig", newline="") as f:
            rows = list(csv.reader(f))[2:]
        groups, current = [], None
        for row in rows + [[]]:
            if not row:
                if current:
                    groups.append(current)
                current = None
                continue
            if current is None:
                current = (row[0], int(row[1]), [])
            current[2].append(row[2] + "/" + row[3])
        from_csv = sorted((d, s, sorted(p)) for d, s, p in groups)
        print("csv same" if from_json == from_csv else "csv differs %r %r" % (from_json, from_csv))


main()

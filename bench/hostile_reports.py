#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Writes JSON results made to cost a reader memory into FOLDER: a member the reader
# does not know nested 10 million deep, one holding 5 million empty arrays, one holding
# 3 million short texts, one holding a 20 MB text; one group of 400,000 files, and one
# file with 1 million other names. The files need not exist.
#   hostile_reports.py FOLDER
import json
import os
import sys

folder = sys.argv[1]
head = '{"version": "Twinlode 1.1", "start_folder": "/t", "start_folders": [{"path": "/t", "reference": false}], '
key = '"key": {"device": 2049, "inode": %d, "size": 10, "mtime_ns": 1600000000000000000, "ctime_ns": 1700000000000000000}'


def write(name, *parts):
    with open(os.path.join(folder, name), "w", encoding="utf-8") as out:
        for part in parts:
            out.write(part)


write("deep.json", head, '"groups": [], "unknown": ', "[" * 10_000_000, "]" * 10_000_000, "}\n")
write("empty-arrays.json", head, '"groups": [], "unknown": [', ",".join(["[]"] * 5_000_000), "]}\n")
write("many-texts.json", head, '"groups": [], "unknown": [', ",".join(['"ab"'] * 3_000_000), "]}\n")
write("long-text.json", head, '"groups": [], "unknown": "', "x" * 20_000_000, '"}\n')
write("one-group.json", head, '"groups": [{"sha256": "%064X", "size": 10, "files": [' % 1,
      ", ".join('{"path": "/t/folder%03d/file-%d.dat", "reference": false, %s}' % (k % 1000, k, key % (k + 10))
                for k in range(400_000)),
      "]}], \"skipped\": []}\n")
write("other-names.json", head, '"groups": [{"sha256": "%064X", "size": 10, "files": [' % 1,
      '{"path": "/t/a", "reference": false, %s, "other_names": [' % (key % 1),
      ", ".join('{"path": "/t/n%d"}' % k for k in range(1_000_000)),
      ']}, {"path": "/t/b", "reference": false, %s}]}], "skipped": []}\n' % (key % 2))

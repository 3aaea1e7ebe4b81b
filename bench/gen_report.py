#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Writes a JSON result of the size a search of /usr gives (by default 75,000 groups
# and 160,000 files), for timing the review window on it. The files need not exist:
# the review reads the report, and only a clean-up touches the disk.
#   gen_report.py OUTPUT [GROUPS] [FILES]
import json
import random
import sys

output = sys.argv[1]
groups = int(sys.argv[2]) if len(sys.argv) > 2 else 75_000
files = int(sys.argv[3]) if len(sys.argv) > 3 else 160_000
rng = random.Random(1)
root = "/usr"
inode = 1000
with open(output, "w", encoding="utf-8") as out:
    out.write('{"version": "Twinlode 1.1", "start_folder": "%s", ' % root)
    out.write('"start_folders": [{"path": "%s", "reference": false}], "groups": [' % root)
    extra = files - 2 * groups  # files beyond two per group, spread at random
    for g in range(groups):
        count = 2 + (1 if rng.random() < extra / groups else 0)
        size = int(rng.lognormvariate(8, 2.5)) + 1
        names = []
        for k in range(count):
            inode += 1
            folder = "%s/share/pkg%04d/sub%02d" % (root, rng.randrange(3000), rng.randrange(40))
            names.append({"path": "%s/file-%d-%d.dat" % (folder, g, k), "reference": False,
                          "key": {"device": 2049, "inode": inode, "size": size,
                                  "mtime_ns": 1_600_000_000_000_000_000 + rng.randrange(10**17),
                                  "ctime_ns": 1_700_000_000_000_000_000}})
        out.write(("," if g else "") + json.dumps({"sha256": "%064X" % g, "size": size, "files": names}))
    out.write('], "duplicates": %d, "skipped": []}\n' % files)

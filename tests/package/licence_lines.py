# SPDX-License-Identifier: MIT
"""Every source file below SOURCE_DIR names its licence in an SPDX line at its top.

  licence_lines.py SOURCE_DIR

Source files are those of the languages the project is written in, and any file
that starts with "#!". Build trees, packaging output and test data are left out.
"""
import os
import sys

EXTENSIONS = {".cpp", ".h", ".c", ".py", ".sh", ".cmake", ".bash", ".h2m", ".desktop", ".xml"}
NAMES = {"CMakeLists.txt"}
# Build trees (build*, dh's obj-*), what the package build leaves in debian/, and
# files whose bytes are test data.
SKIPPED = ("build", "obj-", ".git", "Testing", "debian/twinlode", "debian/.debhelper", "tests/engine/golden")
HEAD_LINES = 3


def is_source(path):
    name = os.path.basename(path)
    if name in NAMES or os.path.splitext(name)[1] in EXTENSIONS:
        return True
    with open(path, "rb") as f:
        return f.read(2) == b"#!"


def names_licence(path):
    with open(path, encoding="utf-8") as f:
        head = [f.readline() for _ in range(HEAD_LINES)]
    return any("SPDX-License-Identifier: " in line for line in head)


def main():
    root = sys.argv[1]
    missing = []
    for folder, subfolders, files in os.walk(root):
        relative = os.path.relpath(folder, root)
        subfolders[:] = sorted(s for s in subfolders
                               if not os.path.normpath(os.path.join(relative, s)).startswith(SKIPPED))
        for name in sorted(files):
            path = os.path.join(folder, name)
            if os.path.isfile(path) and is_source(path) and not names_licence(path):
                missing.append(os.path.relpath(path, root))
    for path in missing:
        print("no SPDX-License-Identifier line in its first %d lines: %s" % (HEAD_LINES, path))
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())

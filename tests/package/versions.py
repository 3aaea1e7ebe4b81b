# SPDX-License-Identifier: MIT
"""One version everywhere: the build's, the programs' --version, the newest release
of the AppStream metainfo and the Debian changelog's.

  versions.py VERSION TWINLODE_CLI METAINFO DEBIAN_CHANGELOG
"""
import re
import subprocess
import sys
import xml.etree.ElementTree as ElementTree


def main():
    version, cli, metainfo, changelog = sys.argv[1:]
    shown = subprocess.run([cli, "--version"], capture_output=True, text=True, check=True).stdout
    releases = ElementTree.parse(metainfo).getroot().findall("releases/release")
    with open(changelog, encoding="utf-8") as f:
        packaged = re.match(r"\S+ \(([^)]+)\)", f.readline())
    found = {
        "twinlode-cli --version": shown.splitlines()[0].removeprefix("Twinlode Version "),
        "the metainfo's newest release": releases[0].get("version") if releases else None,
        "debian/changelog": packaged.group(1) if packaged else None,
    }
    wrong = {where: v for where, v in found.items() if v != version}
    for where, v in wrong.items():
        print("%s gives version %s, the build %s" % (where, v, version))
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())

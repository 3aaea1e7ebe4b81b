#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Reads a result page back as a browser would and prints what it says, one item a line:
title, h1 and h3 texts, then per paragraph a "group" line with the bold checksum line
followed by one "path" line per path. Entities are decoded, so the output is the text
a reader sees."""
import sys
from html.parser import HTMLParser


class ReportReader(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.items = []
        self.open = []

    def handle_starttag(self, tag, attrs):
        if tag in ("title", "h1", "h3", "b"):
            self.open.append(tag)
            self.items.append([tag, ""])

    def handle_endtag(self, tag):
        if self.open and self.open[-1] == tag:
            self.open.pop()

    def handle_data(self, data):
        if self.open:
            self.items[-1][1] += data
        elif self.items and self.items[-1][0] in ("b", "path"):
            # Text after the checksum line: one path per line.
            for line in data.split("\n"):
                if line:
                    self.items.append(["path", line])


def main():
    with open(sys.argv[1], encoding="utf-8-sig") as page:
        reader = ReportReader()
        reader.feed(page.read())
        reader.close()
    for tag, text in reader.items:
        label = "group" if tag == "b" else tag
        print(label + "\t" + text.strip("\n"))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Computes the asset table's content hashes independently of embed_assets, for the unit tests.

Usage: content_hashes.py <content directory> <output file>

Writes one line per hash: "shared <source>" for each .js file (sorted by key), then
"<key> <source>" for each script element of each .html document, in document order.
"""
import base64
import hashlib
import html.parser
import pathlib
import sys


def source(data: bytes) -> str:
    return "'sha256-" + base64.b64encode(hashlib.sha256(data).digest()).decode("ascii") + "'"


class Scripts(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=False)
        self.texts = []
        self.current = None

    def handle_starttag(self, tag, attrs):
        if tag == "script":
            self.current = []

    def handle_data(self, data):
        if self.current is not None:
            self.current.append(data)

    def handle_endtag(self, tag):
        if tag == "script" and self.current is not None:
            self.texts.append("".join(self.current))
            self.current = None


def main() -> None:
    root = pathlib.Path(sys.argv[1])
    files = sorted((("/" + p.relative_to(root).as_posix()).encode(), p) for p in root.rglob("*") if p.is_file())
    lines = []
    for key, path in files:
        if key.endswith(b".js"):
            lines.append("shared " + source(path.read_bytes()))
    for key, path in files:
        if key.endswith(b".html"):
            parser = Scripts()
            # Decoded from bytes, so line ends stay exactly as written.
            parser.feed(path.read_bytes().decode("utf-8"))
            parser.close()
            for text in parser.texts:
                lines.append(key.decode() + " " + source(text.encode("utf-8")))
    pathlib.Path(sys.argv[2]).write_text("".join(line + "\n" for line in lines), encoding="utf-8")


if __name__ == "__main__":
    main()

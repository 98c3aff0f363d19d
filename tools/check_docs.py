#!/usr/bin/env python3
"""Checks the HTML reference against the pages of docs/: the main page
(docs/mainpage.md) links every other page, every page is in the reference
under its title, and every link of the reference to a file of its own leads
to a file that is there, and to an anchor that is there when it names one.

usage: tools/check_docs.py HTML_DIR DOCS_DIR
"""
import html
import pathlib
import re
import sys

LINK = re.compile(r'\b(?:href|src)="([^"]*)"')
ANCHOR = re.compile(r'\b(?:id|name)="([^"]*)"')
TITLE = re.compile(r'<div class="title">(.*?)</div>', re.S)
MD_LINK = re.compile(r"\]\(([^)#]+\.md)(?:#[^)]*)?\)")


def plain(text):
    return html.unescape(re.sub(r"<[^>]+>", "", text)).strip()


def main(html_dir, docs_dir):
    html_dir, docs_dir = pathlib.Path(html_dir), pathlib.Path(docs_dir)
    problems = []
    pages = sorted(p for p in docs_dir.glob("*.md") if p.name != "mainpage.md")
    linked = set(MD_LINK.findall((docs_dir / "mainpage.md").read_text(encoding="utf-8")))
    for page in pages:
        if page.name not in linked:
            problems.append(f"mainpage.md does not link {page.name}")

    files = {p.name: p.read_text(encoding="utf-8", errors="replace")
             for p in html_dir.glob("*.html")}
    titles = {plain(t) for text in files.values() for t in TITLE.findall(text)}
    for page in pages:
        title = page.read_text(encoding="utf-8").splitlines()[0].lstrip("# ").strip()
        if title not in titles:
            problems.append(f"{page.name}: no page titled '{title}' in the reference")

    anchors = {}
    for name, text in sorted(files.items()):
        for link in LINK.findall(text):
            link = html.unescape(link)
            if re.match(r"[a-z][a-z0-9+.-]*:", link) or link.startswith("//"):
                continue  # another site's
            target, _, anchor = link.partition("#")
            target = target or name
            if not (html_dir / target).is_file():
                problems.append(f"{name}: link to a missing file: {link}")
            elif anchor and target in files:
                if target not in anchors:
                    anchors[target] = set(ANCHOR.findall(files[target]))
                if anchor not in anchors[target]:
                    problems.append(f"{name}: link to a missing anchor: {link}")

    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2]))

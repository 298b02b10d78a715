"""Renders Trac wiki texts with a real Trac and prints what a reader sees.

Run with the Python of a Trac installation:
    python3 render_trac.py < texts > shapes
The input is wiki texts separated by NUL characters; the output their
shapes, one each, separated likewise: the rendered HTML reduced to the blocks (p, pre, ul, ol,
li, hr, table, tr, td, blockquote, div), the inline styles (b, i, tt, big,
sup, sub, u, del), line breaks, links (a with their target as a Trac link:
wiki:Name, ticket:N, report:N, /timeline ...) and images, with runs of
blanks made one space. A fresh environment is made in a temporary folder.
"""

import html
import html.parser
import os
import re
import subprocess
import sys
import tempfile

BLOCKS = {"p", "pre", "ul", "ol", "li", "hr", "table", "tr", "td", "th", "blockquote", "div"}
INLINE = {"strong": "b", "b": "b", "em": "i", "i": "i", "code": "tt", "tt": "tt", "sup": "sup",
          "sub": "sub", "u": "u", "del": "del", "strike": "del", "br": "br"}
VOID = {"hr", "br", "img"}


def link_target(attrs):
    href = attrs.get("href")
    if href is None:
        return "missing:" + attrs.get("class", "").replace("missing ", "")
    match = re.match(r"^/trac\.cgi/(wiki|ticket|report|changeset|attachment)/(.+)$", href)
    if match:
        return "%s:%s" % (match.group(1), match.group(2))
    if href.startswith("/trac.cgi"):
        return href[len("/trac.cgi"):] or "/"
    return href


class Shape(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.out = []
        self.stack = []
        self.pre = 0

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        name = None
        if tag in BLOCKS:
            name = tag
            if tag == "ol" and attrs.get("start"):
                name = 'ol start="%s"' % attrs["start"]
            if tag == "pre":
                self.pre += 1
        elif tag in INLINE:
            name = INLINE[tag]
        elif tag == "span" and "font-size" in attrs.get("style", ""):
            name = "big"
        elif tag == "a":
            name = 'a href="%s"' % link_target(attrs)
        elif tag == "img":
            self.tag('img src="%s"' % attrs.get("src", ""), False)
            return
        if name:
            self.tag(name, tag in BLOCKS)
        if tag not in VOID:
            self.stack.append((tag, name))

    def handle_endtag(self, tag):
        if tag in VOID or tag not in [open_tag for open_tag, _ in self.stack]:
            return
        while self.stack:
            open_tag, name = self.stack.pop()
            if name:
                self.tag("/" + name.split(" ")[0], open_tag in BLOCKS)
            if open_tag == "pre":
                self.pre -= 1
            if open_tag == tag:
                break

    def tag(self, name, block):
        # Blanks next to a block's tags are not seen.
        if block and not self.pre and self.out and self.out[-1].endswith(" "):
            self.out[-1] = self.out[-1][:-1]
        self.out.append("<%s>" % name)
        self.after_block = block

    def handle_data(self, data):
        if not self.pre:
            data = re.sub(r"\s+", " ", data)
            if getattr(self, "after_block", True):
                data = data.lstrip(" ")
        if data:
            self.out.append(data)
            self.after_block = False

    def shape(self):
        return "".join(self.out).strip()


def main():
    texts = sys.stdin.buffer.read().decode("utf-8").split("\0")
    bin_dir = os.path.dirname(sys.executable)
    with tempfile.TemporaryDirectory() as folder:
        env_dir = os.path.join(folder, "env")
        subprocess.run([os.path.join(bin_dir, "trac-admin"), env_dir, "initenv", "render",
                        "sqlite:db/trac.db"], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        # Links to pages not made yet keep their target for a reader who may
        # make them.
        subprocess.run([os.path.join(bin_dir, "trac-admin"), env_dir, "permission", "add",
                        "anonymous", "WIKI_CREATE"], check=True, stdout=subprocess.DEVNULL)
        from trac.env import Environment
        from trac.resource import Resource
        from trac.test import MockRequest
        from trac.web.chrome import web_context
        from trac.wiki.formatter import format_to_html
        env = Environment(env_dir)
        req = MockRequest(env, authname="anonymous")
        context = web_context(req, Resource("wiki", "SandBox"))
        shapes = []
        for text in texts:
            parser = Shape()
            parser.feed(str(format_to_html(env, context, text)))
            parser.close()
            shapes.append(parser.shape())
        sys.stdout.buffer.write("\0".join(shapes).encode("utf-8"))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""The page's fonts, cut at build time to the letters the game's texts use.

    subset_fonts.py FONT LATIN_OUT CJK_OUT SOURCE...

LATIN_OUT: every letter of the texts but the Chinese ones (printable ASCII and Latin-1
always), plus the few Chinese letters every page draws whatever its language (the game's
Chinese name, painted into its badge at start-up). The page of an English region loads only
this. CJK_OUT: the same plus every Chinese letter of the texts, fetched only by a page whose
region shows Chinese. The letters are read from the string literals of the SOURCE files.
"""
import re
import sys

from fontTools import subset
from fontTools.ttLib import TTCollection, TTFont

# Unified ideographs, CJK symbols and punctuation, full-width forms, and the like.
CJK = re.compile('[\u2e80-\u9fff\uac00-\ud7af\uf900-\ufaff\ufe30-\ufe4f\uff00-\uffef]')
LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
# Chinese texts every page draws: the game's Chinese name (its badge is painted at start-up).
ALWAYS = re.compile(r'kGameNameChinese\s*=\s*"([^"]*)"')


def letters(paths):
    text, always = set(), set()
    for p in paths:
        with open(p, encoding='utf-8') as f:
            src = f.read()
        for m in LITERAL.finditer(src):
            text.update(m.group(1))
        for m in ALWAYS.finditer(src):
            always.update(m.group(1))
    return text, always


def cut(font_path, chars, out):
    if font_path.lower().endswith('.ttc'):
        font = TTCollection(font_path).fonts[0]
    else:
        font = TTFont(font_path)
    opts = subset.Options()
    opts.layout_features = ['*']
    opts.name_IDs = ['*']
    opts.notdef_outline = True
    opts.hinting = False  # drawn at large sizes with FreeType's own hinting
    opts.desubroutinize = True
    s = subset.Subsetter(opts)
    s.populate(unicodes=sorted(ord(c) for c in chars))
    s.subset(font)
    font.save(out)


def main():
    if len(sys.argv) < 5:
        sys.exit('usage: subset_fonts.py FONT LATIN_OUT CJK_OUT SOURCE...')
    font, latin_out, cjk_out, sources = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    text, always = letters(sources)
    base = {chr(c) for c in range(0x20, 0x7f)} | {chr(c) for c in range(0xa0, 0x100)}
    base |= {c for c in text if ord(c) >= 0x20 and not CJK.match(c)}
    cjk = {c for c in text if CJK.match(c)}
    cut(font, base | always, latin_out)
    cut(font, base | always | cjk, cjk_out)
    print('subset_fonts: %d letters in %s, %d more in %s' %
          (len(base | always), latin_out, len(cjk - always), cjk_out))


if __name__ == '__main__':
    main()

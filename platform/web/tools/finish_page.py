#!/usr/bin/env python3
"""Finishes the built page in its folder: the page in its region's words, the web app
manifests, the service worker, the list of the page's files (page_files.txt: the only files
its server hands out) and a brotli and a gzip copy beside each of them.

    finish_page.py PAGE_DIR SOURCE_DIR
"""
import gzip
import hashlib
import json
import os
import re
import sys

import brotli

# Every visit's files (the service worker keeps them at install), and those of some visits.
CORE = ['index.html', 'slimetoys.js', 'slimetoys.wasm', 'slimetoys.data', 'slimetoys_worker.js',
        'slimetoys_worker.wasm', 'manifest_en.webmanifest', 'manifest_cn.webmanifest',
        'icon_192.png', 'icon_512.png', 'icon_maskable_512.png']
# The soft-body benchmark's pages, where the build has them (WEB_BENCH=1).
OPTIONAL = ['slimetoys_cjk.ttf', 'bench.html', 'bench_slime_bench.js', 'bench_slime_bench.wasm',
            'bench_slime_bench_scalar.js', 'bench_slime_bench_scalar.wasm']
BACKGROUND = '#1b1420'


def game_names(source):
    with open(os.path.join(source, 'game/language/language_scene.h'), encoding='utf-8') as f:
        text = f.read()
    en = re.search(r'kGameName\s*=\s*"([^"]*)"', text).group(1)
    cn = re.search(r'kGameNameChinese\s*=\s*"([^"]*)"', text).group(1)
    return en, cn


def write_if_changed(path, data):
    if isinstance(data, str):
        data = data.encode('utf-8')
    try:
        with open(path, 'rb') as f:
            if f.read() == data:
                return
    except OSError:
        pass
    with open(path + '.part', 'wb') as f:
        f.write(data)
    os.replace(path + '.part', path)


def manifest(name, lang, icons):
    m = {'name': name, 'short_name': name, 'lang': lang, 'start_url': './', 'scope': './',
         'display': 'standalone', 'orientation': 'portrait', 'background_color': BACKGROUND,
         'theme_color': BACKGROUND, 'icons': icons}
    return json.dumps(m, ensure_ascii=False, indent=1) + '\n'


def packed(page, name):
    src = os.path.join(page, name)
    with open(src, 'rb') as f:
        data = f.read()
    for suffix, pack in (('.br', lambda d: brotli.compress(d, quality=11)),
                         ('.gz', lambda d: gzip.compress(d, 9, mtime=0))):
        out = src + suffix
        if os.path.exists(out) and os.path.getmtime(out) >= os.path.getmtime(src):
            continue
        write_if_changed(out, pack(data))


def main():
    page, source = sys.argv[1], sys.argv[2]
    en, cn = game_names(source)
    with open(os.path.join(source, 'platform/web/index.html'), encoding='utf-8') as f:
        html = f.read().replace('@NAME_EN@', en).replace('@NAME_CN@', cn)
    write_if_changed(os.path.join(page, 'index.html'), html)
    icons = [{'src': n, 'sizes': s, 'type': 'image/png', 'purpose': p}
             for n, s, p in (('icon_192.png', '192x192', 'any'), ('icon_512.png', '512x512', 'any'),
                             ('icon_maskable_512.png', '512x512', 'maskable'))
             if os.path.exists(os.path.join(page, n))]
    write_if_changed(os.path.join(page, 'manifest_en.webmanifest'), manifest(en, 'en', icons))
    write_if_changed(os.path.join(page, 'manifest_cn.webmanifest'), manifest(cn, 'zh-CN', icons))
    files = [n for n in CORE + OPTIONAL if os.path.exists(os.path.join(page, n))]
    missing = [n for n in CORE if n not in files]
    if missing:
        sys.exit('finish_page: the page lacks ' + ', '.join(missing))
    digest = hashlib.sha256()
    for n in files:
        with open(os.path.join(page, n), 'rb') as f:
            digest.update(n.encode() + b'\0' + f.read())
    version = digest.hexdigest()[:16]
    with open(os.path.join(source, 'platform/web/sw.js'), encoding='utf-8') as f:
        sw = f.read()
    core = CORE
    sw = sw.replace('@VERSION@', version).replace('@CORE@', json.dumps(core)).replace(
        '@PAGE@', json.dumps(files))
    write_if_changed(os.path.join(page, 'sw.js'), sw)
    files.append('sw.js')
    for n in files:
        packed(page, n)
    write_if_changed(os.path.join(page, 'page_files.txt'), '\n'.join(files) + '\n')
    print('finish_page: %d files, version %s' % (len(files), version))


if __name__ == '__main__':
    main()

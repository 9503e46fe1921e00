#!/usr/bin/env python3
"""Writes an archive of N documents for the batch benchmark, in folders of
100: one-page letters (60 %), 20-page reports with odd/even headers, a page
number footer, footnotes (a footnote file beside each report) and table rows
with cell separators (30 %), and broken files (10 %: empty, binary junk, cut
in the middle of a line's attributes).
    make_batch_archive.py N DIR"""
import os
import random
import sys

P = b'\x14'


def line(text, lm=10, ll=60, tail=b''):
    return b'%s\xfe%d\xfe%d\xfe0\xfe%s\r\n' % (text, lm, ll, tail)


def settings(nlines, header=b'', footer=b''):
    margins = [b'10', b'60', b'10', b'60'] + [b'0'] * 13
    group4 = b'\x04' + b'\x04'.join(margins) + b'\x04'
    fields = [b'%d' % nlines, b'10', b'1', b'0', b'1', b'54', b'60', b'6', b'0', b'66', header, b'', b'', footer, b'', b'', b'1', b'']
    return group4 + b'\xff>' + b'>'.join(fields) + b'>'


def document(lines, **kw):
    return b''.join(line(t, tail=settings(len(lines), **kw) if i == 0 else b'') for i, t in enumerate(lines))


WORDS = (b'the quarterly figures show that orders rose in every region while returns fell to the lowest level '
         b'recorded since the office opened and the new printer keeps its pace through the busiest weeks').split()


def paragraph(rng, n):
    out, t = [], b''
    for _ in range(n):
        w = rng.choice(WORDS)
        if len(t) + 1 + len(w) > 58:
            out.append(t)
            t = w
        else:
            t = t + b' ' + w if t else w
    out.append(t + P)
    return out


def letter(rng):
    lines = [b'                                          14 Harbour Lane' + P, b'', b'Dear Reader,' + P, b'']
    for _ in range(3):
        lines += paragraph(rng, 45) + [b'']
    return document(lines + [b'Yours sincerely,' + P, b'', b'Martin Hale' + P])


def report(rng, notes_name):
    lines = [b'/FOOTNOTE [' + notes_name + b']', b'/CT', b'ANNUAL REPORT' + P, b'/TC', b'']
    note = 1
    while len(lines) < 20 * 50:
        body = paragraph(rng, 80)
        if note <= 9 and rng.random() < 0.3:
            body[0] = body[0] + b' \x15' + b'%d' % note
            note += 1
        lines += body + [b'']
        if rng.random() < 0.2:
            lines += [b'  Region \xb3 Orders \xb3 Returns', b'  North  \xb3   412  \xb3     3', b'  South  \xb3   388  \xb3     7', b'']
    notes = [b'x']
    notes_file = line(b'', tail=b'\xff>%d>' % (note - 1))
    for n in range(1, note):
        notes_file += line(b'\x18%d Footnote %d of the report, with its source.' % (n, n))
    return document(lines[:1080], header=b'Report page #\x80Report page #', footer=b'Page #\x80Page #'), notes_file


def broken(rng, k):
    kind = k % 3
    if kind == 0:
        return b''
    if kind == 1:
        return bytes(rng.getrandbits(8) for _ in range(2000))
    return line(b'Hello', tail=settings(2)) + b'line two\xfe10\xfe6'


def main():
    n, root = int(sys.argv[1]), sys.argv[2]
    rng = random.Random(20270102)
    for k in range(n):
        folder = os.path.join(root, 'f%03d' % (k // 100))
        os.makedirs(folder, exist_ok=True)
        r = rng.random()
        name = os.path.join(folder, 'D%05d.DOC' % k)
        if r < 0.6:
            data = letter(rng)
        elif r < 0.9:
            data, notes = report(rng, b'N%05d.FN' % k)
            with open(os.path.join(folder, 'N%05d.FN' % k), 'wb') as f:
                f.write(notes)
        else:
            data = broken(rng, k)
        with open(name, 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()

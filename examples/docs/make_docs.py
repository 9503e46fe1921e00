#!/usr/bin/env python3
"""Writes the example documents of this folder (document files: each line is
its text, character 254 and the three line attributes; the first line also
carries the header and footer margins and the format record)."""

P = b'\x14'  # paragraph mark


def line(text, lm, ll, tail=b''):
    return b'%s\xfe%d\xfe%d\xfe0\xfe%s\r\n' % (text, lm, ll, tail)


def settings(nlines, header=b'', footer=b'', lm=10, first=1, lpp=54, ll=60, top=6, page=66):
    margins = [b'10', b'60', b'10', b'60'] + [b'0'] * 13  # header and footer margin and length, column marks
    group4 = b'\x04' + b'\x04'.join(margins) + b'\x04'
    fields = [b'%d' % nlines, b'%d' % lm, b'1', b'0', b'%d' % first, b'%d' % lpp, b'%d' % ll, b'%d' % top, b'0',
              b'%d' % page, header, b'', b'', footer, b'', b'', b'1', b'']
    return group4 + b'\xff>' + b'>'.join(fields) + b'>'


def document(lines, **kw):
    out = b''
    for i, (text, lm, ll) in enumerate(lines):
        out += line(text, lm, ll, settings(len(lines), **kw) if i == 0 else b'')
    return out


def wrap(words, width):
    lines, t = [], b''
    for w in words:
        cand = t + b' ' + w if t else w
        if len(cand) > width:
            lines.append(t)
            t = w
        else:
            t = cand
    lines.append(t + P)
    return lines


letter = [(t, 10, 60) for t in [
    b'                                          14 Harbour Lane' + P,
    b'                                          Easton' + P,
    b'',
    b'Dear Ms. Whitfield,' + P,
    b'',
    b'Thank you for your letter of the third. The printer you asked',
    b'about still works, and every page it makes is set with the same',
    b'care: each letter has its own width, and the blanks between the',
    b'words are stretched so that both edges of the text are straight.' + P,
    b'',
    b'I enclose a sample of the new paper. It takes the ink well and',
    b'does not curl in the tray, even on damp mornings.' + P,
    b'',
    b'Yours sincerely,' + P,
    b'',
    b'',
    b'Martin Hale' + P,
]]

column_words = (b'the column block prints its first column down the page and then feeds the paper back '
                b'to print the second one beside it').split() * 2
report = [(t, 10, 60) for t in [
    b'/CT',
    b'QUARTERLY REPORT' + P,
    b'/TC',
    b'',
    b'Sales rose in every region this quarter. The northern office, which',
    b'opened in spring, already carries a fifth of the orders, and the',
    b'returns are the lowest we have recorded since the firm began.' + P,
    b'',
    b'/FJ',
    b'  Region      Orders   Returns',
    b'  North         412        3',
    b'  South         388        7',
    b'/PS',
    b'',
    b'/FR',
    b'Figures in units sold.' + P,
    b'/RF',
    b'',
]] + [(b'/CL 2 /TB 4 /CLL 4', 10, 28)] + [(t, 10, 28) for t in wrap(column_words, 28)[:8]] + [(t, 10, 60) for t in [
    b'',
    b'The second half of the year will tell whether the new office keeps',
    b'its pace; the signs so far are good.' + P,
]]

if __name__ == '__main__':
    with open('LETTER.QV', 'wb') as f:
        f.write(document(letter))
    with open('REPORT.QV', 'wb') as f:
        f.write(document(report, header=b'Page #\x80Page #',
                         footer=b'Quarterly report\\Torvale Ltd\x80Quarterly report\\Torvale Ltd'))

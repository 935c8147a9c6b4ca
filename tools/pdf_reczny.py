#!/usr/bin/env python3
"""PDFs written by hand, object by object, for the tests and the fuzz seeds.

    pdf_reczny.py bomba|powtorzona|duzo OUT

bomba: one page whose content is 1 GiB of spaces deflated to about 1 MB; powtorzona: one page
listed 500,000 times in the page tree; duzo: 20001 pages. As a module: plik(objs), the bytes of
a file of those objects (object 1 the catalogue), and strony(n, dodatki), n pages each saying
its number."""
import sys
import zlib


def plik(objs):
    """The objects numbered from 1 with their cross-reference table and trailer."""
    b = bytearray(b"%PDF-1.4\n")
    offs = []
    for i, o in enumerate(objs, 1):
        offs.append(len(b))
        b += b"%d 0 obj\n" % i + o + b"\nendobj\n"
    x = len(b)
    b += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1)
    for o in offs:
        b += b"%010d 00000 n \n" % o
    b += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, x)
    return bytes(b)


def strony(n, dodatki=None):
    """n pages of A4, each saying its number in Helvetica; dodatki: entries for each page."""
    objs = [b"<< /Type /Catalog /Pages 2 0 R >>",
            b"<< /Type /Pages /Kids [" + b" ".join(b"%d 0 R" % (3 + 2 * i) for i in range(n)) + b"] /Count %d >>" % n]
    for i in range(n):
        tresc = b"BT /F1 24 Tf 72 720 Td (strona %d) Tj ET" % (i + 1)
        objs.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents %d 0 R "
                    b"/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> "
                    % (4 + 2 * i) + (dodatki or [b""] * n)[i] + b">>")
        objs.append(b"<< /Length %d >>\nstream\n" % len(tresc) + tresc + b"\nendstream")
    return plik(objs)


def wrogi(rodzaj):
    katalog = b"<< /Type /Catalog /Pages 2 0 R >>"
    strona = b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >>"
    if rodzaj == "bomba":
        c = zlib.compressobj(9)
        kawalek = b" " * (1 << 20)
        dane = b"".join(c.compress(kawalek) for _ in range(1024)) + c.flush()
        tresc = b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(dane) + dane + b"\nendstream"
        return plik([katalog, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>", strona, tresc])
    if rodzaj == "powtorzona":
        n = 500000
        tresc = b"<< /Length 14 >>\nstream\nBT ET q Q     \nendstream"
        return plik([katalog, b"<< /Type /Pages /Kids [" + b" ".join([b"3 0 R"] * n) + b"] /Count %d >>" % n, strona,
                     tresc])
    n = 20001
    return plik([katalog, b"<< /Type /Pages /Kids [" + b" ".join(b"%d 0 R" % (3 + i) for i in range(n)) +
                 b"] /Count %d >>" % n] + [b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>"] * n)


if __name__ == "__main__":
    with open(sys.argv[2], "wb") as f:
        f.write(wrogi(sys.argv[1]))

"""Reading a project file's objects as the report scripts beside it need them."""
import datetime
import struct


def chwila(t):
    """An ISO time of an attribute; None when it is missing, unreadable or before 1901."""
    try:
        d = datetime.datetime.fromisoformat(t)
        return d if d.year > 1900 else None
    except (TypeError, ValueError):
        return None


def liczby(b):
    """The doubles of an X or Y column: a little-endian count, then the values."""
    if not b:
        return []
    (n,) = struct.unpack_from("<I", b)
    return list(struct.unpack_from("<%dd" % n, b, 4))

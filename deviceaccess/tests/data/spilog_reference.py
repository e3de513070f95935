#!/usr/bin/env python3
"""An independent reading of a device log, written from the record format alone, for the tests.

    spilog_reference.py convert < jobs    -> per job "RESULT LENGTH\n" and the CSV text
    spilog_reference.py filter < jobs     -> per job "0 LENGTH\n" and the filtered text log
    spilog_reference.py parse < lines     -> one line per CSV line: date|time|type|group|n1,n2,...
A job is "TYPE GROUP LENGTH\n" (the record filter) followed by LENGTH bytes of input.
Times are local times of the TZ in the environment. Output is written as bytes.
"""
import struct
import sys
import time


def drops(rec_type, rec_group, rtype, kind):
    if rec_type == 1 and rtype != 0:
        return True
    if rec_type == 2 and rtype != 1:
        return True
    if rec_group == 1:
        return kind in (3, 4)
    if rec_group == 2:
        return kind in (0, 1, 2)
    if rec_group == 3:
        return kind != 3
    if rec_group == 4:
        return kind != 4
    return False


def convert(data, rec_type, rec_group):
    out = []
    pos = 0
    last = -1
    while pos < len(data):
        if pos == last or len(data) - pos < 8:
            return -1, "".join(out)
        last = pos
        length, rtype, seconds, kind, count = struct.unpack_from("<BBiBB", data, pos)
        pos += 8
        if drops(rec_type, rec_group, rtype, kind):
            pos = last + length
            continue
        line = time.strftime("%Y/%m/%d;%H:%M:%S", time.localtime(seconds))
        line += ";%d;%d;%d;" % (rtype, kind, count)
        for _ in range(count):
            if len(data) - pos < 4:
                out.append(line)
                return -1, "".join(out)
            ident, value = struct.unpack_from("<Hh", data, pos)
            pos += 4
            line += "%d;%d;" % (ident, value)
        out.append(line + "\r\n")
    return 0, "".join(out)


def decimal(text):
    """Blanks skipped, an optional sign, digits up to the first other character; 32-bit wrap."""
    text = text.lstrip(" \t")
    negative = text[:1] == "-"
    if text[:1] in ("-", "+"):
        text = text[1:]
    digits = ""
    for c in text:
        if not "0" <= c <= "9":
            break
        digits += c
    value = int(digits) if digits else 0
    if negative:
        value = -value
    value %= 1 << 32
    return value - (1 << 32) if value >= 1 << 31 else value


def filter_text(text, rec_type, rec_group):
    out = []
    rtype = kind = 0
    for line in text.replace("\r", "\n").split("\n"):
        if not line:
            continue
        fields = [f for f in line[:10239].split(";") if f]
        if len(fields) >= 3:
            rtype = decimal(fields[2]) & 0xFF
        if len(fields) >= 4:
            kind = decimal(fields[3]) & 0xFF
        if not drops(rec_type, rec_group, rtype, kind):
            out.append(line + "\r\n")
    return "".join(out)


def parse(line, max_count=100):
    if ";" not in line:
        return "", "", 0, 0, []
    date, rest = line.split(";", 1)
    if ";" not in rest:
        return date, "", 0, 0, []
    clock, rest = rest.split(";", 1)
    fields = rest.split(";")[:-1]  # what follows the last ";" is no field
    rtype = 1 if fields[:1] == ["1"] else 0
    group = {"3": 1, "4": 2}.get(fields[1], 0) if len(fields) > 1 else 0
    numbers = [decimal(f) for f in fields[3:]][:max_count]
    return date, clock, rtype, group, numbers


def jobs(data):
    pos = 0
    while pos < len(data):
        end = data.index(b"\n", pos)
        rec_type, rec_group, length = (int(x) for x in data[pos:end].split())
        yield rec_type, rec_group, data[end + 1:end + 1 + length]
        pos = end + 1 + length


def main():
    mode = sys.argv[1]
    data = sys.stdin.buffer.read()
    if mode in ("convert", "filter"):
        out = []
        for rec_type, rec_group, body in jobs(data):
            if mode == "convert":
                result, text = convert(body, rec_type, rec_group)
            else:
                result, text = 0, filter_text(body.decode("latin-1"), rec_type, rec_group)
            text = text.encode("latin-1")
            out.append(("%d %d\n" % (result, len(text))).encode("latin-1") + text)
        sys.stdout.buffer.write(b"".join(out))
    elif mode == "parse":
        out = []
        for line in data.decode("latin-1").split("\n"):
            if not line:
                continue
            date, clock, rtype, group, numbers = parse(line)
            out.append("%s|%s|%d|%d|%s\n" % (date, clock, rtype, group, ",".join(str(n) for n in numbers)))
        sys.stdout.buffer.write("".join(out).encode("latin-1"))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Checks the resources of the built lumvane.exe, read back by windres.

  check_resources.py WINDRES LUMVANE_EXE BUILTIN_INI WORK_DIR

windres copies the program's resources into a .res file, whose plain layout
is read here: one header per resource (type, name, language) and its bytes.
"""
import os
import struct
import subprocess
import sys

RT_BITMAP, RT_DIALOG, RT_STRING, RT_ACCELERATOR, RT_GROUP_ICON = 2, 5, 6, 9, 14
FALT, FVIRTKEY = 0x10, 0x01

TEXT_202 = ("The program can not run. A suitable Java Machine is not installed on your computer. Please, install "
            "Sun Java Mashine and run the program again. Read Troubleshooting section from Read Me file for more "
            "details.")
TEXT_205 = "The executable program files can not be found or are corrupted.  Please, reinstall the program. "
TEXT_201 = ("This software requires Internet Explorer 5.x and above, Netscape 7.x and above.\nPlease install one "
            "of these web browsers to use the %product%.\n\n")
DIALOG_137 = [
    "The program cannot bind to a TCP/IP port. There are two possible reasons. TCP/IP is not installed on your "
    "computer. Press the \u2018View instructions\u2019 button and read the section \u2018how to install "
    "TCP/IP\u2019 in this case. ",
    "You might also use some network software to control your network access or tcp/ip usage. In this case, "
    "read Troubleshooting section from Read Me or ask your system administrator.",
]

failures = []


def check(condition, message):
    print(("ok   " if condition else "FAIL ") + message)
    if not condition:
        failures.append(message)


def name_or_id(data, at):
    """A type or name: 0xFFFF and a number, or a zero-terminated UTF-16 text."""
    (first,) = struct.unpack_from("<H", data, at)
    if first == 0xFFFF:
        return struct.unpack_from("<H", data, at + 2)[0], at + 4
    end = at
    while struct.unpack_from("<H", data, end)[0] != 0:
        end += 2
    return data[at:end].decode("utf-16-le"), end + 2


def read_res(path):
    data = open(path, "rb").read()
    resources, at = {}, 0
    while at + 8 <= len(data):
        size, header = struct.unpack_from("<II", data, at)
        kind, after = name_or_id(data, at + 8)
        name, _ = name_or_id(data, after)
        if size:
            resources[(kind, name)] = data[at + header:at + header + size]
        at = (at + header + size + 3) & ~3
    return resources


def text_at(data, at):
    """A dialog template's text: like a name, but 0xFFFF marks a number."""
    value, after = name_or_id(data, at)
    return value, after


def dialog(data):
    """Caption and controls (id, class, text) of a DIALOGEX template."""
    version, signature = struct.unpack_from("<HH", data, 0)
    assert (version, signature) == (1, 0xFFFF), "a DIALOGEX template"
    count = struct.unpack_from("<H", data, 16)[0]
    at = 26
    _menu, at = text_at(data, at)
    _class, at = text_at(data, at)
    caption, at = text_at(data, at)
    at += 6  # point size, weight, italic and character set, since DS_SETFONT
    _font, at = text_at(data, at)
    controls = []
    for _ in range(count):
        at = (at + 3) & ~3
        control_id = struct.unpack_from("<i", data, at + 20)[0]
        kind, at = text_at(data, at + 24)
        text, at = text_at(data, at)
        extra = struct.unpack_from("<H", data, at)[0]
        at += 2 + extra
        controls.append((control_id, kind, text))
    return caption, controls


def strings(block_data, block):
    """The 16 texts of a string table block, keyed by their identifiers."""
    texts, at = {}, 0
    for index in range(16):
        (length,) = struct.unpack_from("<H", block_data, at)
        texts[(block - 1) * 16 + index] = block_data[at + 2:at + 2 + 2 * length].decode("utf-16-le")
        at += 2 + 2 * length
    return texts


def main(windres, exe, builtin_ini, work):
    os.makedirs(work, exist_ok=True)
    res = os.path.join(work, "lumvane.res")
    subprocess.run([windres, "-i", exe, "-O", "res", "-o", res], check=True)
    resources = read_res(res)

    builtin = open(builtin_ini, "rb").read()
    java = resources.get(("JAVA", 105))
    check(java is not None and len(java) == 1268, f"JAVA 105 is 1268 bytes (found {len(java or b'')})")
    check(java == builtin, "JAVA 105 holds builtin.ini")

    group = resources.get((RT_GROUP_ICON, 107))
    sizes = []
    if group:
        count = struct.unpack_from("<H", group, 4)[0]
        sizes = sorted(group[6 + 14 * i] or 256 for i in range(count))
    check(16 in sizes and 32 in sizes, f"icon 107 has 16 x 16 and 32 x 32 images (found {sizes})")

    bitmap = resources.get((RT_BITMAP, 133))
    width, height = struct.unpack_from("<ii", bitmap, 4) if bitmap else (0, 0)
    check((width, abs(height)) == (300, 180), f"bitmap 133 is 300 x 180 (found {width} x {abs(height)})")

    about = resources.get((RT_DIALOG, 103))
    caption, controls = dialog(about) if about else ("", [])
    kinds = [kind for _, kind, _ in controls]
    check(caption == "About", f"dialog 103 is titled About (found {caption!r})")
    check(kinds.count(0x82) >= 3 and 0x80 in kinds, "dialog 103: icon, two lines and a separator, and a button")
    check(any(cid == 1 and kind == 0x80 and text == "OK" for cid, kind, text in controls), "dialog 103 has OK (1)")

    error = resources.get((RT_DIALOG, 137))
    caption, controls = dialog(error) if error else ("", [])
    check(caption == "ERROR", f"dialog 137 is titled ERROR (found {caption!r})")
    buttons = {cid: text for cid, kind, text in controls if kind == 0x80}
    check(buttons == {1: "OK", 2: "View instructions"}, f"dialog 137 buttons OK (1), View instructions (2): {buttons}")
    statics = [text for _, kind, text in controls if kind == 0x82]
    check(statics == DIALOG_137, "dialog 137 shows the two texts")

    table = resources.get((RT_ACCELERATOR, 109), b"")
    entries = [struct.unpack_from("<HHHH", table, at)[:3] for at in range(0, len(table), 8)]
    keys = sorted((chr(key), command) for flags, key, command in entries if flags & FALT and not flags & FVIRTKEY)
    check(keys == [("/", 104), ("?", 104)], f"accelerators 109: Alt+? and Alt+/ as characters send 104 ({keys})")

    texts = strings(resources.get((RT_STRING, 13), bytes(32)), 13)
    check(texts[202] == TEXT_202, "string 202")
    check(texts[205] == TEXT_205, "string 205")
    check(texts[201].startswith(TEXT_201) and texts[201].count("\n") == 4, "string 201 and two addresses")

    if failures:
        sys.exit(f"FAIL: {len(failures)} resource check(s) failed")
    print("PASS: resources")


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    main(*sys.argv[1:])

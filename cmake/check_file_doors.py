#!/usr/bin/python3
"""Source check: product code outside common/ reads, copies, decodes and lists files only
through common/'s doors (open_regular_file, read_regular_file, read_bounded, read_picture_file,
list_project_files, open_project_file). Every other such call is named, with its reason, in
the allow list (cmake/file_doors_allowed.txt); one line there allows one call.

Pictures: no picture is parsed in a program but its own files. An image reader (QImageReader,
a load, a decode from bytes, a picture made from a path) is named in the allow list also inside
common/ (where the decoder processes and the program's own pictures are decoded); outside
common/ the in-process decode (decode_picture_here, read_picture_header) is banned, and a window
(a ui/ folder) never waits for a decoder (read_picture_file, decode_picture_file,
read_picture_header_in_decoder): it uses decode_picture_later.

    check_file_doors.py ROOT [--allow FILE] [--expect file:rule ...]

Without --expect the check fails on any call the allow list does not name, and on any line of
the allow list that names no call (a call that moved or went away). With --expect it fails
unless exactly those findings are made (the check's own test on its sample tree).
Exit status: 0 clean, 3 calls found, anything else a fault of the check.
"""

import argparse
import os
import re
import sys

# Folders that are no product code: tests, test support, benchmarks, fuzz targets, builds.
SKIPPED = re.compile(r"(^|/)(tests|testing|bench|fuzz|build[^/]*|\.[^/]*)/")
# The layer itself.
LAYER = re.compile(r"^common/")

PICTURE_TYPES = r"(?:QPixmap|QImage|QBitmap)"
# Windows: a file in a ui/ folder runs on the window thread.
WINDOWS = re.compile(r"(^|/)ui/")

# A first argument that is a file name: a string, or a name that says it is a path. A resource
# (":/...") is built into the program.
PATH_ARG = (r"\s*(?:u?\"(?!:/)|QString\b(?!\s*\(\s*u?\":/)|(?:QStringLiteral|QLatin1String)\b(?!\s*\(\s*u?\":/)|"
            r"path_join\s*\(|[\w.]*\.(?:filePath|absoluteFilePath)\s*\(|"
            r"[\w.>\[\]-]*(?i:path|file|pfad|datei|name|picture|bild)\w*\s*(?:\(\s*\))?\s*[,)])")

# The exit status when calls were found (1 is Python's own for a crash).
FOUND = 3

RULES = {
    "image-reader": "decode with read_picture_file (common/picture_file.h)",
    "picture-load": "decode with read_picture_file (common/picture_file.h)",
    "picture-from-path": "decode with read_picture_file (common/picture_file.h)",
    "picture-from-data": "decode through a decoder (common/picture_decoders.h), never bytes in the program",
    "in-program-decode": "decode through a decoder: decode_picture_later, read_picture_header_in_decoder, "
                         "decode_program_picture for the program's own files",
    "window-decode": "decode with decode_picture_later: a window never waits for a decoder",
    "file-copy": "read with open_regular_file / open_project_file and write with write_file_atomic",
    "read-open": "open with open_regular_file / read_regular_file / open_project_file (common/)",
    "listing": "list with list_project_files (common/project_files.h)",
}


def strip_comments(text):
    """The text with comments, the contents of strings and #include lines blanked (newlines kept)."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            # The quotes stay (a string argument counts), the contents do not; a resource's
            # ":/" stays too.
            inside = text[i + 1:j]
            kept = ":/" if c == '"' and inside.startswith(":/") else ""
            out.append(c + kept + re.sub(r"[^\n]", " ", inside[len(kept):]) + text[j:j + 1])
            i = j + 1
        else:
            out.append(c)
            i += 1
    code = "".join(out)
    return re.sub(r"(?m)^[ \t]*#[ \t]*include\b.*$", lambda m: " " * len(m.group(0)), code)


def declared(code, types):
    """Names declared in the file with one of the types (value, reference or pointer)."""
    return set(re.findall(r"\b(?:%s)\b\s*[&*]?\s*(\w+)\s*[;({=,)]" % types, code))


# The rules that hold in common/ as well: a picture parsed there is parsed in the program too,
# and its windows (common/ui/) run on the window thread.
IN_LAYER_RULES = {"image-reader", "picture-load", "picture-from-path", "picture-from-data", "window-decode"}


def findings(code, windows=False):
    """(offset, rule) of every banned call in the code; `windows`: a file of a ui/ folder."""
    found = []

    def add(rule, pattern, flags=0):
        for m in re.finditer(pattern, code, flags):
            found.append((m.start(), rule))

    # Its static functions that list formats open nothing; imageFormat(path) opens the file.
    add("image-reader", r"\bQImageReader\b(?!\s*::\s*(?:supportedImageFormats|supportedMimeTypes|"
                        r"imageFormatsForMimeType|allocationLimit|setAllocationLimit)\b)")
    add("picture-load", r"\b%s\s*::\s*load\s*\(" % PICTURE_TYPES)
    pictures = declared(code, PICTURE_TYPES)
    if pictures:
        add("picture-load", r"\b(?:%s)\s*(?:\.|->)\s*load\s*\(" % "|".join(map(re.escape, sorted(pictures))))
    add("picture-from-path", r"\b(?:%s|QIcon|QMovie)\s*(?:\w+\s*)?[({](?=%s)" % (PICTURE_TYPES, PATH_ARG))
    add("picture-from-data", r"\b%s\s*::\s*fromData\s*\(|(?:\.|->)\s*loadFromData\s*\(" % PICTURE_TYPES)
    add("in-program-decode", r"(?<![\w:])(?:kvl\s*::\s*)?(?:decode_picture_here|read_picture_header)\s*\(")
    if windows:
        add("window-decode", r"(?<![\w:])(?:kvl\s*::\s*)?(?:read_picture_file|decode_picture_file|"
                             r"decode_in_decoder|read_picture_header_in_decoder)\s*\(")
    add("file-copy", r"\bQFile\s*::\s*copy\s*\(")
    files = declared(code, r"QFile")
    if files:
        add("file-copy", r"\b(?:%s)\s*(?:\.|->)\s*copy\s*\(" % "|".join(map(re.escape, sorted(files))))
    add("read-open", r"\b(?:QIODevice|QIODeviceBase|QFile|QFileDevice)\s*::\s*ReadOnly\b")
    add("read-open", r"\bstd\s*::\s*(?:w?ifstream|w?fstream)\b|\bfopen\s*\(")
    add("read-open", r"\bO_RDONLY\b(?![^;]*\bO_DIRECTORY\b)")
    add("listing", r"(?:\.|->)\s*(?:entryList|entryInfoList)\s*\(|\bQDirIterator\b(?!\s*::)")
    return sorted(set(found))


def squeeze(s):
    return re.sub(r"\s+", " ", s).strip()


def read_allow_list(path):
    """[(line number, file, rule, text, reason)] of the allow list."""
    entries = []
    if not path:
        return entries
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            # The text of the call may hold " | " itself; the reason may not.
            parts = [p.strip() for p in line.split(" | ")]
            if len(parts) < 4:
                sys.exit("%s:%d: want 'file | rule | text of the call | why'" % (path, number))
            text = squeeze(" | ".join(parts[2:-1]))
            if not parts[0] or not text or not parts[-1]:
                sys.exit("%s:%d: want 'file | rule | text of the call | why'" % (path, number))
            if parts[1] not in RULES:
                sys.exit("%s:%d: unknown rule '%s' (%s)" % (path, number, parts[1], ", ".join(RULES)))
            entries.append((number, parts[0], parts[1], text, parts[-1]))
    return entries


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("root")
    parser.add_argument("--allow")
    parser.add_argument("--expect", nargs="*")
    args = parser.parse_args()

    allow = read_allow_list(args.allow)
    used = set()
    flagged = []  # (file, line, rule, text)
    checked = 0
    for folder, dirs, names in os.walk(args.root):
        # Skipped folders are not walked at all (a build folder holds thousands of files).
        dirs[:] = sorted(d for d in dirs if not SKIPPED.search(d + "/"))
        for name in sorted(names):
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, args.root).replace(os.sep, "/")
            layer = bool(LAYER.search(rel))
            checked += 1
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            code = strip_comments(text)
            lines = text.split("\n")
            for offset, rule in findings(code, bool(WINDOWS.search(rel))):
                # common/ is the door for files and holds the decoder's inside; its picture
                # readers are named all the same.
                if layer and rule not in IN_LAYER_RULES:
                    continue
                number = code.count("\n", 0, offset) + 1
                shown = squeeze(lines[number - 1])
                match = next((e for e in allow if e[0] not in used and e[1] == rel and e[2] == rule
                              and e[3] in shown), None)
                if match:
                    used.add(match[0])
                    continue
                flagged.append((rel, number, rule, shown))

    stale = [e for e in allow if e[0] not in used]
    for rel, number, rule, shown in flagged:
        print("%s:%d: %s: %s\n    -> %s, or name it in the allow list with its reason"
              % (rel, number, rule, shown, RULES[rule]))
    for e in stale:
        print("%s:%d: names no %s call '%s' in %s (moved or gone?): correct or remove the line"
              % (args.allow, e[0], e[2], e[3], e[1]))

    if args.expect is not None:
        got = sorted(["%s:%s" % (f[0], f[2]) for f in flagged] + ["allow:%d" % e[0] for e in stale])
        want = sorted(args.expect)
        if got != want:
            print("check_file_doors: found %s, expected %s" % (got, want))
            return 1
        print("check_file_doors: found as expected: %s" % got)
        return 0
    if checked == 0:
        print("check_file_doors: no product sources under %s" % args.root)
        return 1
    if flagged or stale:
        print("check_file_doors: %d call(s) outside common/'s file doors, %d stale allow-list line(s)"
              % (len(flagged), len(stale)))
        return FOUND
    print("check_file_doors: %d product sources, %d allowed call(s), no other door" % (checked, len(used)))
    return 0


if __name__ == "__main__":
    sys.exit(main())

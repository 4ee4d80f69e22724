#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (fuzz/corpus/<target>/seed-*) from the
project's example files and from small hand-made inputs in each target's own input form.
Run from anywhere; files already in the corpora (found inputs kept as regression cases)
stay as they are."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
EXAMPLES = os.path.join(ROOT, "examples")


def example_tag_files():
    found = []
    for base, _, names in sorted(os.walk(EXAMPLES)):
        for name in sorted(names):
            if name.endswith(".tag"):
                with open(os.path.join(base, name), "rb") as f:
                    found.append((os.path.relpath(os.path.join(base, name), EXAMPLES), f.read()))
    return found


def write(target, name, data):
    directory = os.path.join(HERE, "corpus", target)
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, "seed-" + name), "wb") as f:
        f.write(data)


def text(value, limit=255):
    value = value[:limit]
    return bytes([len(value)]) + value


def be32(value):
    return struct.pack(">i", value)


def le32(value):
    return struct.pack("<I", value)


# Tag files and instruction scripts: the examples as they stand.
tags = example_tag_files()
for path, data in tags:
    write("tag_file_fuzz", path.replace("/", "-"), data)
    if b"INSTRUCTIONS" in data:
        write("instructions_fuzz", path.replace("/", "-"), data)
write("tag_file_fuzz", "quoting.tag",
      b'A: "  two  words  "\nB:\n  "say ""hi"""\n  ""\n  x\n/:\nC : tail:with:colons\n')
# Every command of the interpreter (tests/vocabulary_copies_test.cc holds it to the table).
write("instructions_fuzz", "every-command.tag",
      b"INSTRUCTIONS:\n  INITIALIZE_UI\n  SET S1 = \"a b\"\n  SET N2 = 3\n  MESSAGE \"@S1@\"\n"
      b"  FIND_JVM 0 1\n  :LOOP\n  VERIFY 1 0 @N2@\n  ILAUNCH @N2@ 5\n  INSTALL_JVM 2\n"
      b"  EXECUTE_LAUNCHER 1\n  SET N2 = 0\n  JMP0 @N2@ LOOP\n  GOTO END\n  LAUNCH \"@S1@\" 5\n"
      b"  :END\n  EXIT @N1@\n/:\n")
write("instructions_fuzz", "loop.tag", b"INSTRUCTIONS:\n  :A\n  FIND_JVM 0 0\n  GOTO A\n/:\n")

# Expressions: ten string variables, five numbers, a mode byte, the expression. Bytes 0x01
# to 0x11 in the expression and the variables stand for references.
def expression_seed(strings, numbers, mode, expression):
    out = b"".join(text(s, 40) for s in strings + [b""] * (10 - len(strings)))
    out += b"".join(struct.pack(">I", n) for n in numbers + [0] * (5 - len(numbers)))
    return out + bytes([mode]) + expression

write("expressions_fuzz", "references", expression_seed([b"x\x02", b"y"], [7], 1, b"a\x01b\x0b@@c"))
write("expressions_fuzz", "plain", expression_seed([b"home"], [], 0, b"@S1@/bin/@N1@ @@"))
write("expressions_fuzz", "quoted", expression_seed([b"v"], [1], 2, b'"@S1@ ""q""" "x"'))
write("expressions_fuzz", "number", expression_seed([], [0xFFFFFFFF], 4, b"@N1@"))
write("expressions_fuzz", "circle", expression_seed([b"\x02", b"\x01"], [], 1, b"\x01"))

# Launch scripts: which tags exist, eight tag values, the class-path flag, the template.
def launch_seed(present, values, archive, command):
    out = bytes([present]) + b"".join(text(v, 48) for v in values + [b""] * (8 - len(values)))
    return out + bytes([archive]) + command

jvm_tags = [b"Sample JVM", b"/opt/jdk", b"-D", b"=", b"-classpath ", b":", b"bin/java", b"%TEMP_DIR%()"]
for path, data in tags:
    for line in data.splitlines():
        if line.startswith(b"COMMAND:"):
            write("launch_script_fuzz", path.replace("/", "-"), launch_seed(0xFF, jvm_tags, 0, line[8:].strip()))
for name, command in [
        ("functions", b'%REPLACE%("a","b","banana") %SYSTEMPROP%("p","@JVM_HOME@") %CP%("a.jar",)'),
        ("if-exists", b'%IF_EXISTS%("PATH_HINT","-Dx=@PATH_HINT@") 100%% #HOME# %LAUNCHER_DIR%() %LAUNCHER_FILE%()'),
        ("archive", b'%APPLICATION_ARCHIVE%() %APPLICATION_ARCHIVE%("app.zip") %JAVA_ARGS%()'),
        ("home", b'"@JVM_HOME@/bin/java" %RUNTIME_SYSTEMPROP%() %RUNTIME_JAVAARGS%() @PATH_HINT@')]:
    write("launch_script_fuzz", name, launch_seed(0xFF, jvm_tags, 1, command))
write("launch_script_fuzz", "hostile-home",
      launch_seed(0x03, [b"d", b"/o p/a\"b$HOME`x`\\e%CP%@DESC@#PATH#"], 0, b'"@JVM_HOME@/bin/java" -Dh=@JVM_HOME@'))
# The shell check (flag 2): each byte of the template picks a piece of kPieces in
# launch_script_fuzz.cc, the first byte the two paths.
for name, present, pieces in [
        ("shell-words-and-quotes", 0, [4, 7, 0, 8, 2, 4, 11, 7, 11, 0, 12, 8, 12]),
        ("shell-nested-backquotes", 1, [4, 50, 4, 17, 4, 7, 17, 51]),
        ("shell-case-in-substitution", 6, [4, 48, 25, 27, 4, 7, 31, 32, 49]),
        ("shell-here-documents", 7, [6, 33, 7, 2, 37, 6, 34, 8, 2, 37]),
        ("shell-parameter-words", 4, [4, 21, 7, 23, 0, 54, 8, 55]),
        ("shell-comments-and-backslashes", 13, [4, 14, 24, 7, 2, 4, 13, 7, 0, 11, 13, 7, 11])]:
    write("launch_script_fuzz", name, launch_seed(present, [], 2, bytes(pieces)))

# SString: operations (byte op % 30, string, other string, then the operation's operands).
def op(number, i, j, *operands):
    return bytes([number, i, j]) + b"".join(operands)
write("sstring_fuzz", "build-and-share", op(0, 0, 0, text(b"hello world")) + op(1, 1, 0) + op(3, 1, 0, text(b"!"))
      + op(16, 0, 0, b"\x01", b"J") + op(6, 2, 0) + op(6, 2, 2) + op(20, 2, 1, b"\x01", b"\x00"))
write("sstring_fuzz", "edit-in-place", op(0, 0, 0, text(b"a\x00b\x00c")) + op(7, 0, 0, b"\x02", text(b"XY"))
      + op(11, 0, 0, b"\x01", b"\xff", text(b"z")) + op(13, 0, 0, b"\x00", b"\x01", b"\x00", b"\xff")
      + op(10, 0, 0, b"\xfd", b"\x00") + op(14, 0, 0, b"\x05", b"-") + op(19, 0, 0, b"\x01", b"\x10"))
write("sstring_fuzz", "find-family", op(0, 1, 0, text(b"abcabc")) + b"".join(
    op(n, 1, 1, b"\x00", text(b"bc"), b"\xff") for n in range(20, 28)) + op(28, 1, 0, b"\x01", b"\x02", text(b"bc")))

# The command-line splitter.
for name, line in [("program", b'/opt/app/bin/run -a "two words" x\\"y "q\\"uote" a"b c"d'),
                   ("blanks", b'  "C:\\Program Files\\app"\t-x  ""  tail\\'),
                   ("lines", b"/bin/prog\nfirst arg\nwith \"quote\"\n")]:
    write("cmd_line_fuzz", name, line)

# Archives: the launcher stand-in, the members, the index, the trailer. The first byte 1
# says the rest is the archive as it stands.
def index_entry(kind, file_id, length, offset, name):
    """One entry of the file index, fields in stored order (archive_format.h)."""
    return (bytes([kind]) + be32(file_id) + be32(length) + be32(offset)
            + struct.pack(">h", len(name)) + name)


def archive(members, stub=b"#!launcher\n"):
    out = stub
    entries = b""
    for kind, file_id, name, content in members:
        entries += index_entry(kind, file_id, len(content), len(out), name)
        out += content
    index = len(out)
    return out + be32(len(members)) + entries + be32(index) + b"\xCA\x82\xCA\x82"

sample = os.path.join(EXAMPLES, "sample-installer")
def read(path):
    with open(path, "rb") as f:
        return f.read()
write("archive_fuzz", "sample-installer", b"\x01" + archive([
    (0, 1, b"instructions.tag", read(os.path.join(sample, "instructions.tag"))),
    (1, 2, b"jvm-any.tag", read(os.path.join(sample, "jvm-any.tag"))),
    (2, 3, b"launch.tag", read(os.path.join(sample, "launch.tag"))),
    (3, 4, b"app.jar", b"PK\x03\x04 not really a jar"),
    (5, 5, b"verify.jar", b"PK\x05\x06"),
    (6, 6, b"sample-installer.ja", read(os.path.join(sample, "sample-installer.ja")))]))
write("archive_fuzz", "bundled-jvm", b"\x01" + archive([
    (0, 1, b"instructions.tag", read(os.path.join(EXAMPLES, "bundled-jvm", "instructions.tag"))),
    (4, 2, b"install-jvm.sh", read(os.path.join(EXAMPLES, "bundled-jvm", "install-jvm.sh"))),
    (7, 3, b"embedded", b"#!launcher\n")]))
write("archive_fuzz", "empty-index", b"\x01" + archive([]))
# The laid-out form: prefix text, member count, then per member type, id, name, content and
# a damage byte; a damage byte for the index.
laid = b"\x00" + text(b"#!stub") + b"\x02"
laid += b"\x00\x01" + text(b"instr.tag") + text(b"INSTRUCTIONS:\n  INITIALIZE_UI\n/:\n") + b"\x00"
laid += b"\x03\x02" + text(b"lib.jar") + text(b"jar bytes") + b"\x00"
write("archive_fuzz", "laid-out", laid + b"\x00")
# The same with a checksum list, seal and trailer (form byte 2), nothing changed (an even
# place), and once with one byte of the index changed.
laid_checksums = b"\x02" + laid[1:] + b"\x00"
write("archive_fuzz", "laid-out-checksums", laid_checksums + be32(0) + b"\x00")
write("archive_fuzz", "laid-out-checksums-damaged", laid_checksums + be32(2 * 70 + 1) + b"\x07")


def crc32c(data):
    crc = 0xFFFFFFFF
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ (0x82F63B78 if crc & 1 else 0)
    return crc ^ 0xFFFFFFFF


def checksummed_archive(members, stub=b"#!launcher\n"):
    """An archive with checksums, laid out as launcher-pack writes it."""
    out = stub
    entries = b""
    records = b""
    for position, (kind, file_id, name, content) in enumerate(members):
        entries += index_entry(kind, file_id, len(content), len(out), name)
        records += be32(position) + struct.pack(">I", crc32c(content))
        out += content
    list_offset = len(out)
    list_size = 24 + 4 + 8 * len(members) + 4
    entries += index_entry(8, -1, list_size, list_offset, b"checksums")
    index = be32(len(members) + 1) + entries
    index_offset = list_offset + list_size
    body = (be32(len(stub)) + struct.pack(">I", crc32c(stub)) + be32(index_offset) + be32(len(index))
            + struct.pack(">I", crc32c(index)) + be32(len(members) + 1) + be32(len(members)) + records)
    checksum_list = body + struct.pack(">I", crc32c(body))
    return out + checksum_list + index + be32(list_offset) + be32(list_size) + be32(index_offset) + b"\x35\x7D\x35\x7D"


write("archive_fuzz", "sample-installer-checksums", b"\x01" + checksummed_archive([
    (0, 1, b"instructions.tag", read(os.path.join(sample, "instructions.tag"))),
    (1, 2, b"jvm-any.tag", read(os.path.join(sample, "jvm-any.tag"))),
    (2, 3, b"launch.tag", read(os.path.join(sample, "launch.tag"))),
    (3, 4, b"app.jar", b"PK\x03\x04 not really a jar")]))

# Profiles: an empty file, a profile of two applications, and one to edit (leading zero byte,
# then the file after its magic, then edits).
def profile(apps):
    out = b"OS2HPRF1" + le32(len(apps))
    for name, keys in apps:
        out += le32(len(name)) + name + le32(len(keys))
        for key, value in keys:
            out += le32(len(key)) + key + le32(len(value)) + value
    return out

write("profile_fuzz", "empty", b"")
two = profile([(b"PM_Workplace:Location", [(b"<WP_DESKTOP>", le32(0x30001))]),
               (b"Tarnwick", [(b"Version", b"1.2.3\x00"), (b"Path", b"C:\\TW\x00")])])
write("profile_fuzz", "two-applications", two)
write("profile_fuzz", "edits", b"\x00" + text(two[8:]) + b"\x00" + text(b"App") + text(b"K") + text(b"v")
      + b"\x01" + text(b"Tarnwick") + text(b"Path") + b"\x02" + text(b"App") + text(b""))

# Path mapper: the first byte picks the machine (bit 0: double-byte code page) and the use.
for name, first, path in [("file", 0, b"C:\\DIR\\read.me"), ("dots", 0, b"c:/dir/../Dir/./Sub/../../file.txt"),
                          ("parent", 2, b"C:\\Dir\\*.txt"), ("case", 4, b"d:\\Gr\x81n.TXT"),
                          ("dbcs", 1, b"D:\\\x83\x5C.dat"), ("dbcs-parent", 3, b"C:\\Dir\\\xE6\x97\xA5.txt"),
                          ("program", 6, b"EAUTIL.EXE"), ("module", 14, b"WPINSTAL.DLL"),
                          ("drives", 0, b"E:\\x"), ("network", 0, b"\\\\server\\share")]:
    write("path_mapper_fuzz", name, bytes([first]) + path)

# Workplace records: mode 0 a record as it stands, 1 a folder content record, 2 a record
# built by the shell's writer.
def abstract_record(class_name, blocks):
    body = b"\x00\x00\x00\x00" + class_name + b"\x00" + b"\x00" * 16
    for name, data in blocks:
        body += struct.pack("<HH", len(name) + 1, len(data)) + name + b"\x00" + data
    return struct.pack("<H", len(body)) + body[2:]

record = abstract_record(b"WPProgram", [(b"WPObject", b"\x01\x02"), (b"WPAbstract", b"\x00" * 6 + b"My Program\x00")])
write("folder_records_fuzz", "record", b"\x00" + record)
write("folder_records_fuzz", "folder-content", b"\x01" + le32(0x3000A) + b"\x2A\x01\x00\x00\x34\x00\x00\x00")
write("folder_records_fuzz", "shell-record", b"\x02" + text(b"WPFolder") + b"\x01\x01" + text(b"WPObject")
      + text(b"data") + text(b"WPFsObject") + text(b"") + text(b"Title") + text(b" two"))

# SYSLEVEL: the 37-byte header (data position at 33), then the 128-byte record.
header = b"\xFF\xFFSYSLEVEL" + b"\x00" * 23 + le32(37)
header = header[:37]
rec = struct.pack("<HBBBH", 0x1000, 1, 0x45, 0, 0x2412) + b"XR_4500\x00" + b"XR_4000\x00"
rec += b"IBM OS/2 Warp".ljust(80, b"\x00") + b"562260100" + b"\x00" + b"0000".ljust(15, b"\x00")
write("syslevel_fuzz", "warp", header + rec[:128])

# Network records: count, the position byte for the share's directory, then the buffer
# (remote-boot entries of 58 bytes, the boot drive at 34; the share path's address at 26).
entry = lambda name, drive: name.ljust(34, b"\x00")[:34] + drive + b"\x00" * 23
write("network_records_fuzz", "ripl", b"\x02\xFF" + entry(b"MACHINE1", b"C") + entry(b"M" * 34, b"D"))
write("network_records_fuzz", "share", b"\x00\x28" + b"\x00" * 26 + b"\x00\x00\x00\x00" + b"\x00" * 8 + b"C:\\SHARE\x00")

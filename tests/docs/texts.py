#!/usr/bin/env python3
"""The library's texts live in src/texts/ and docs/language.md lists them all.

  texts.py ROOT

Every string literal of src/texts/*.h that holds a word must appear in the
section "The library's own texts" of docs/language.md (blanks compared loosely,
since the document wraps its lines): a text added to the library and left out
of the list fails here. And no message is written outside src/texts/: a string
literal with a word, thrown, shown or set as an error anywhere else in src/ is
reported with its file and line. The checker (src/library/check*.cpp) speaks
English to authors and keeps its own texts.
"""
import pathlib
import re
import sys

LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
WORD = re.compile(r"[A-Za-zÁÉÍÓÚáéíóúñÑ]{2,}")
# Where a message starts its way to the person: an exception of ours (or the
# standard runtime_error), a message box, a canvas's or a writer's error.
MESSAGE_CALL = re.compile(
    r"\bthrow\s+(?!std::(?:out_of_range|logic_error|invalid_argument|length_error)\b)[\w:]+\s*[({]"
    r"|\bShowMessage\s*\(|\bSetError\s*\(|\bFail\s*\(")


def code_lines(path):
    """The file's lines without // comments (none of our literals holds //)."""
    for number, line in enumerate(path.read_text(encoding="utf-8").split("\n"), 1):
        stripped = line.lstrip()
        if stripped.startswith("#include"):
            continue
        yield number, line.split("//", 1)[0]


def unescaped(text):
    return re.sub(r"\\(.)", lambda m: {"n": "\n", "t": "\t"}.get(m.group(1), m.group(1)), text)


def loose(text):
    return " ".join(text.split())


def listed_section(doc):
    text = doc.read_text(encoding="utf-8")
    start = text.find("## The library's own texts")
    if start < 0:
        sys.exit(f"{doc}: no section 'The library's own texts'")
    end = text.find("\n## ", start + 1)
    return loose(text[start:end if end > 0 else len(text)])


def main():
    root = pathlib.Path(sys.argv[1])
    section = listed_section(root / "docs" / "language.md")
    failures = []

    headers = sorted((root / "src" / "texts").glob("*.h"))
    checked = 0
    for header in headers:
        for number, line in code_lines(header):
            for literal in LITERAL.findall(line):
                text = loose(unescaped(literal))
                if not WORD.search(text):
                    continue
                checked += 1
                if text not in section:
                    failures.append(f"{header.relative_to(root)}:{number}: \"{text}\" is not listed in "
                                    "docs/language.md (The library's own texts)")
    if checked < 100:
        failures.append(f"only {checked} texts found in src/texts/: the headers were not read as expected")

    for source in sorted((root / "src").rglob("*")):
        rel = source.relative_to(root / "src")
        if source.suffix not in (".cpp", ".h") or rel.parts[0] == "texts":
            continue
        if rel.parts[0] == "library" and rel.name.startswith("check"):
            continue
        for number, line in code_lines(source):
            call = MESSAGE_CALL.search(line)
            if not call:
                continue
            for literal in LITERAL.findall(line[call.start():]):
                if WORD.search(unescaped(literal)):
                    failures.append(f"src/{rel}:{number}: the text \"{literal}\" is written here, not in src/texts/")

    for failure in failures:
        print("FAIL:", failure)
    print(f"texts: {checked} texts of src/texts/ listed, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

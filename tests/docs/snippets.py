#!/usr/bin/env python3
"""Runs the examples of the documentation and checks what they claim.

usage: snippets.py VIRELO REPO_ROOT OUT_DIR FILE.md...

Fenced blocks take their role from the words after the language:
  ```rep test=NAME      a definition, rendered with `virelo render`
  ```tsv test=NAME      its values (band<TAB>item<TAB>value), passed with --data
  ```text pdf=NAME      the PDF's whole text, as pdftotext -layout extracts it;
                        a line "--- página N ---" starts page N
  ```text inspect=NAME  lines that `virelo inspect` prints, in that order
  ```text stderr=NAME   every message the render shows, in order
  ```LANG file=PATH     a run of lines of PATH (from the repository's root)
Lines are compared with runs of blanks taken as one and blank lines dropped.
A definition with no claim, or a claim with no definition, is an error: a
block marked for testing always is tested.
"""
import os
import re
import subprocess
import sys
from pathlib import Path

# A fixed clock, so FECHA and HORA print the same on every run.
CLOCK = "1798108245"  # 24/12/2026 10:30:45
FENCE = re.compile(r"^```(\S*)((?:\s+\w+=\S+)*)\s*$")


def normal(lines):
    out = []
    for line in lines:
        line = " ".join(line.split())
        if line:
            out.append(line)
    return out


def blocks(path):
    """(line number, language, attributes, body lines) of every marked block."""
    found, body, attrs, start, language = [], None, None, 0, ""
    for number, line in enumerate(path.read_text(encoding="utf-8").split("\n"), 1):
        if body is None:
            m = FENCE.match(line)
            if m and m.group(1):
                attrs = dict(kv.split("=", 1) for kv in m.group(2).split())
                body, start, language = [], number, m.group(1)
        elif line.startswith("```"):
            if attrs:
                found.append((start, language, attrs, body))
            body = None
        else:
            body.append(line)
    return found


def pdf_text(pdf):
    text = subprocess.run(["pdftotext", "-layout", str(pdf), "-"], check=True,
                          capture_output=True, text=True).stdout
    pages = text.split("\f")
    if pages and not pages[-1].strip():
        pages.pop()
    lines = []
    for n, page in enumerate(pages, 1):
        if n > 1:
            lines.append(f"--- página {n} ---")
        lines += page.split("\n")
    return normal(lines)


def in_order(wanted, got):
    rest = iter(got)
    return all(any(w == g for g in rest) for w in wanted)


def main():
    virelo, root, out = sys.argv[1], Path(sys.argv[2]), Path(sys.argv[3])
    out.mkdir(parents=True, exist_ok=True)
    env = dict(os.environ, SOURCE_DATE_EPOCH=CLOCK, LC_ALL="C.UTF-8")
    failures = []
    for doc in map(Path, sys.argv[4:]):
        cases, excerpts = {}, 0
        for line, language, attrs, body in blocks(doc):
            where = f"{doc.name}:{line}"
            if "file" in attrs:
                target = root / attrs["file"]
                lines = target.read_text(encoding="utf-8").split("\n") if target.exists() else []
                n = len(body)
                if not any(lines[i:i + n] == body for i in range(len(lines) - n + 1)):
                    failures.append(f"{where}: the block is not a part of {attrs['file']} as it stands")
                excerpts += 1
                continue
            for role in ("test", "pdf", "inspect", "stderr"):
                if role in attrs:
                    case = cases.setdefault(attrs[role], {"where": where})
                    # A test block is the definition, or in tsv its values.
                    key = "data" if role == "test" and language == "tsv" else role
                    if key in case:
                        failures.append(f"{where}: a second {language} {role} block for '{attrs[role]}'")
                    case[key] = body
        for name, case in cases.items():
            where = case["where"]
            if "test" not in case:
                failures.append(f"{where}: '{name}' claims an output but has no definition")
                continue
            if not any(k in case for k in ("pdf", "inspect", "stderr")):
                failures.append(f"{where}: definition '{name}' claims nothing")
                continue
            rep = out / f"{name}.rep"
            rep.write_text("\n".join(case["test"]) + "\n", encoding="utf-8")
            command = [virelo, "render", str(rep), "-o", str(out / f"{name}.pdf")]
            if "data" in case:
                tsv = out / f"{name}.tsv"
                tsv.write_text("\n".join(case["data"]) + "\n", encoding="utf-8")
                command += ["--data", str(tsv)]
            run = subprocess.run(command, env=env, capture_output=True, text=True)
            messages = [l.removeprefix("virelo: ").replace(f"{out}/", "") for l in run.stderr.splitlines()
                        if not re.match(r"virelo: wrote \d+ pages? to ", l)]
            # The command line exits 1 when the library showed a message, 0 when it showed none.
            if run.returncode != (1 if messages else 0):
                failures.append(f"{where}: '{name}' did not render: {run.stderr.strip()}")
                continue
            if normal(messages) != normal(case.get("stderr", [])):
                failures.append(f"{where}: '{name}' shows {messages}, the text says {normal(case.get('stderr', []))}")
            if "pdf" in case:
                got = pdf_text(out / f"{name}.pdf")
                if got != normal(case["pdf"]):
                    failures.append(f"{where}: '{name}' prints\n    " + "\n    ".join(got) +
                                    "\n  the text says\n    " + "\n    ".join(normal(case["pdf"])))
            if "inspect" in case:
                shown = subprocess.run([virelo, "inspect", str(rep)], env=env, capture_output=True,
                                       text=True).stdout.splitlines()
                if not in_order(normal(case["inspect"]), normal(shown)):
                    failures.append(f"{where}: 'virelo inspect' on '{name}' shows\n    " +
                                    "\n    ".join(normal(shown)))
        print(f"{doc.name}: {len(cases)} examples, {excerpts} excerpts")
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

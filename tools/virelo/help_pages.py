#!/usr/bin/env python3
"""The manual page virelo(1) and the bash completion, made from the help the
program itself gives, so that neither can drift from the options it takes.

usage: help_pages.py VIRELO VERSION OUT.1 OUT.bash
"""
import re
import subprocess
import sys

COLUMN = 30  # where CLI11 starts an option's description


def help_of(virelo, *words):
    return subprocess.run([virelo, *words], check=True, capture_output=True, text=True).stdout


def parse(text):
    """The description, usage, sections of (term, description) rows and the footer lines."""
    lines = text.splitlines()
    page = {"description": [], "usage": "", "sections": {}, "exits": [], "notes": []}
    section = None
    for line in lines:
        if line.startswith("Usage: "):
            page["usage"] = line[len("Usage: "):]
            section = "after-usage"
        elif section is None:
            page["description"].append(line)
        elif re.fullmatch(r"[A-Z][A-Za-z ]*:", line):
            section = line[:-1]
            page["sections"].setdefault(section, [])
        elif not line.strip():
            continue
        elif section == "Exit codes":
            m = re.fullmatch(r"  (\d+) +(.*)", line)
            if m:
                page["exits"].append([m.group(1), m.group(2)])
            elif line.startswith("      ") and page["exits"]:
                page["exits"][-1][1] += " " + line.strip()
            else:
                page["notes"].append(line)
        elif section in page["sections"]:
            rows = page["sections"][section]
            if line.startswith(" " * COLUMN) and rows:
                rows[-1][1] = (rows[-1][1] + " " + line.strip()).strip()
            elif len(line) > COLUMN and line[COLUMN - 1] == " " and line[:COLUMN].strip():
                rows.append([line[:COLUMN].strip(), line[COLUMN:].strip()])
            else:
                rows.append([line.strip(), ""])
    return page


def roff(text):
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return "\\&" + text if text[:1] in (".", "'") else text


def man_page(virelo, version, commands):
    top = parse(help_of(virelo, "--help"))
    out = [
        '.TH VIRELO 1 "" "virelo %s" "User Commands"' % version,
        ".SH NAME",
        "virelo \\- " + roff(" ".join(top["description"]).split(": ", 1)[-1]),
        ".SH SYNOPSIS",
        ".B virelo",
        "[\\fB\\-\\-help\\fR | \\fB\\-\\-version\\fR] \\fICOMMAND\\fR [\\fIOPTIONS\\fR]",
        ".SH DESCRIPTION",
        "Lays reports out from definition files and prints them, previews them or writes them as PDF",
        "or PNG pages; checks definitions; opens cash drawers. Each command takes \\fB\\-\\-help\\fR;",
        "\\fBvirelo help\\fR \\fICOMMAND\\fR shows the same.",
        ".SH COMMANDS",
    ]
    for name, summary in commands:
        page = parse(help_of(virelo, "help", name))
        out += [".SS " + roff(page["usage"]), roff(" ".join(page["description"]).strip())]
        for section in ("Positionals", "Options"):
            for term, description in page["sections"].get(section, []):
                if term.startswith("-h,--help"):
                    continue
                # CLI11's "--wait{60} :INT": a value only after '='.
                term = re.sub(r"^(\S+)\{[^}]*\} :(\S+)", r"\1[=\2]", term)
                out += [".TP", "\\fB" + roff(term) + "\\fR", roff(description)]
        out += [".PP", "Exit status:"]
        for code, meaning in page["exits"]:
            out += [".TP", ".B " + code, roff(meaning)]
    out += [".SH EXIT STATUS"]
    for code, meaning in top["exits"]:
        out += [".TP", ".B " + code, roff(meaning)]
    out += [".PP", "\\fBvirelo check\\fR has codes of its own, listed under it above."]
    out += [".SH SEE ALSO", "The README and the definition language's reference, docs/language.md,",
            "in /usr/share/doc/virelo."]
    return "\n".join(out) + "\n"


def option_names(term):
    """The names of an option's row and whether it takes a value after a space."""
    parts = term.split(" ", 1)
    names = [re.sub(r"\{.*\}", "", n) for n in parts[0].split(",")]
    # --wait{60} takes its value only after '=': a flag to complete.
    takes_value = len(parts) > 1 and "{" not in parts[0]
    choices = re.search(r":\{([^}]*)\}", term)
    return names, takes_value, choices.group(1).split(",") if choices else []


def completion(virelo, commands):
    per_command, valued, choices = {}, set(), {}
    for name, _ in commands:
        page = parse(help_of(virelo, "help", name))
        words = []
        for term, _ in page["sections"].get("Options", []):
            names, takes_value, these = option_names(term)
            words += names
            if takes_value:
                valued.update(names)
            for n in names:
                if these:
                    choices[n] = these
        per_command[name] = words
    # The CSV delimiter's usual values.
    for n in ("--delimiter",):
        if n in valued:
            choices.setdefault(n, ["\\,", "\\;", "tab"])
    names = " ".join(name for name, _ in commands)
    out = [
        "# bash completion for virelo, made from its own help.",
        "_virelo() {",
        "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} command= i",
        "  for ((i = 1; i < COMP_CWORD; i++)); do",
        "    case ${COMP_WORDS[i]} in",
        "      -*) ;;",
        "      *) command=${COMP_WORDS[i]}; break ;;",
        "    esac",
        "  done",
        "  case $prev in",
    ]
    for option, values in sorted(choices.items()):
        out.append('    %s) COMPREPLY=($(compgen -W "%s" -- "$cur")); return ;;' % (option, " ".join(values)))
    # Files for the options that name one; nothing to offer for the other values.
    files = {"--data", "--output", "-o"} & valued
    out.append("    %s) COMPREPLY=($(compgen -f -- \"$cur\")); return ;;" % "|".join(sorted(files)))
    others = valued - files - set(choices)
    if others:
        out.append("    %s) COMPREPLY=(); return ;;" % "|".join(sorted(others)))
    out += [
        "  esac",
        "  local words",
        "  case $command in",
        '    "") words="%s --help --version" ;;' % names,
        '    help) words="%s" ;;' % " ".join(n for n, _ in commands if n != "help"),
    ]
    for name, words in per_command.items():
        if name != "help":
            out.append('    %s) words="%s" ;;' % (name, " ".join(words)))
    out += [
        '    *) return ;;',
        "  esac",
        '  if [[ -z $command || $command == help || $cur == -* ]]; then',
        '    COMPREPLY=($(compgen -W "$words" -- "$cur"))',
        "  else",
        '    COMPREPLY=($(compgen -f -- "$cur"))',
        "  fi",
        "}",
        "complete -o filenames -o bashdefault -F _virelo virelo",
    ]
    return "\n".join(out) + "\n"


def main():
    virelo, version, man_path, completion_path = sys.argv[1:5]
    top = parse(help_of(virelo, "--help"))
    commands = [(term.split()[0], description) for term, description in top["sections"]["Subcommands"]]
    with open(man_path, "w", encoding="utf-8") as f:
        f.write(man_page(virelo, version, commands))
    with open(completion_path, "w", encoding="utf-8") as f:
        f.write(completion(virelo, commands))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Checks the VB6 module's Declare lines against the C headers and the DLL's
export list: each export has one Declare whose name (or Alias), argument
count, types, passing (ByVal or by reference) and Sub/Function form are what
the C prototype takes, so a call cannot end in "Bad DLL calling convention"
or pass a number where a string goes.

usage: vb6_declares.py Virelo.bas Virelo.def HEADER...
"""
import re
import sys

DLL = "virelo.dll"

# How VB must pass each C parameter type, and the bytes it pushes for it.
# Texts, read or written, go ByVal As String (VB passes an ANSI copy and
# copies a written buffer back); the bytes AbrirCaja sends go by reference
# (datos As Any: kick(0)); a callback or a context pointer is a number
# (AddressOf gives a Long).
C_PARAMETERS = {
    "const char *": ("ByVal", "String", 4),
    "char *": ("ByVal", "String", 4),
    "int32_t": ("ByVal", "Long", 4),
    "double": ("ByVal", "Double", 8),
    "const void *": ("ByRef", "Any", 4),
    "void *": ("ByVal", "Long", 4),
    "VireloMessageSink": ("ByVal", "Long", 4),
    "VireloPreviewReload": ("ByVal", "Long", 4),
}
C_RETURNS = {"void": None, "int32_t": "Long"}


def c_prototypes(headers):
    """{name: (return type, [parameter types])} of the VIRELO_API functions."""
    found = {}
    for text in headers:
        text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
        for m in re.finditer(r"VIRELO_API\s+([\w ]+?)\s+VIRELO_CALL\s+(\w+)\s*\(([^)]*)\)\s*;", text):
            ret, name, params = m.group(1).strip(), m.group(2), " ".join(m.group(3).split())
            types = []
            if params != "void":
                for p in params.split(","):
                    pm = re.fullmatch(r"\s*(.*?[\s*])(\w+)\s*", p)
                    if not pm:
                        raise ValueError(f"{name}: cannot read the parameter '{p.strip()}'")
                    types.append(c_type(pm.group(1)))
            found[name] = (ret, types)
    return found


def c_type(t):
    """'const char *' form: words one space apart, a space before the star."""
    return " ".join(t.replace("*", " * ").split()).replace("* *", "**")


def c_constants(headers):
    consts = {}
    for text in headers:
        for m in re.finditer(r"^#define\s+(VIRELO_\w+)\s+(-?\d+)\b", text, flags=re.M):
            consts[m.group(1)] = int(m.group(2))
    return consts


def def_exports(text):
    """{name: (ordinal, argument bytes)} from the module-definition file."""
    exports = {}
    for m in re.finditer(r"^\s+(\w+)@(\d+)\s+@(\d+)", text, flags=re.M):
        exports[m.group(1)] = (int(m.group(3)), int(m.group(2)))
    return exports


def vb_logical_lines(text):
    """The module's lines with continuations joined and comments cut off."""
    lines, pending = [], ""
    for number, raw in enumerate(text.split("\r\n"), 1):
        code, in_string = [], False
        for ch in raw:
            if ch == '"':
                in_string = not in_string
            elif ch == "'" and not in_string:
                break
            code.append(ch)
        code = "".join(code).rstrip()
        if code.endswith(" _"):
            pending += code[:-1]
            continue
        lines.append((number, pending + code))
        pending = ""
    return lines


DECLARE = re.compile(
    r"^\s*(?:(?:Public|Private|Global)\s+)?Declare\s+(Sub|Function)\s+(\w+)\s+Lib\s+\"([^\"]*)\""
    r"(?:\s+Alias\s+\"([^\"]*)\")?\s*\((.*)\)\s*(?:As\s+(\w+))?\s*$",
    re.I,
)
PARAM = re.compile(r"^\s*(?:(ByVal|ByRef)\s+)?(\w+)(\(\))?(?:\s+As\s+(\w+))?\s*$", re.I)


def vb_declares(text):
    """[(line, kind, name, lib, alias, [(passing, name, type, array)], return type)]."""
    declares = []
    for number, line in vb_logical_lines(text):
        if not re.search(r"\bDeclare\b", line, re.I):
            continue
        m = DECLARE.match(line)
        if not m:
            declares.append((number, None, line.strip(), None, None, None, None))
            continue
        kind, name, lib, alias, params, ret = m.groups()
        parsed = []
        for p in params.split(",") if params.strip() else []:
            if re.match(r"\s*(Optional|ParamArray)\b", p, re.I):
                parsed.append(("Optional", p.strip(), None, False))
                continue
            pm = PARAM.match(p)
            if not pm:
                parsed.append((None, p.strip(), None, False))
                continue
            passing, pname, array, ptype = pm.groups()
            passing = "ByVal" if passing and passing.lower() == "byval" else "ByRef"
            parsed.append((passing, pname,
                           ptype.capitalize() if ptype else "Variant", bool(array)))
        declares.append((number, kind.capitalize(), name, lib, alias, parsed,
                         ret.capitalize() if ret else None))
    return declares


def check(bas_bytes, def_text, headers):
    """The list of faults; empty when the module matches."""
    errors = []
    if bas_bytes.startswith(b"\xef\xbb\xbf"):
        errors.append("the module starts with a UTF-8 mark: VB6 reads ANSI")
    if re.search(rb"(?<!\r)\n", bas_bytes):
        errors.append("a line ends without CR LF, which VB6 writes and reads")
    text = bas_bytes.decode("cp1252", errors="replace")
    if not text.startswith('Attribute VB_Name = "Virelo"\r\n'):
        errors.append('the first line is not Attribute VB_Name = "Virelo"')

    prototypes = c_prototypes(headers)
    exports = def_exports(def_text)
    by_ordinal = {ordinal: name for name, (ordinal, _) in exports.items()}
    for name in sorted(set(exports) - set(prototypes)):
        errors.append(f"{name} is exported but no header declares it")
    for name in sorted(set(prototypes) - set(exports)):
        errors.append(f"{name} is in a header but not exported")

    declared = {}
    for number, kind, name, lib, alias, params, ret in vb_declares(text):
        where = f"line {number}"
        if kind is None:
            errors.append(f"{where}: a Declare that cannot be read: {name}")
            continue
        if lib.lower() != DLL:
            continue  # the system's own calls the helpers use
        if lib != "Virelo.dll":
            errors.append(f"{where}: {name} names Lib \"{lib}\", not \"Virelo.dll\"")
        target = alias if alias else name
        if target.startswith("#"):
            ordinal = int(target[1:]) if target[1:].isdigit() else -1
            if ordinal not in by_ordinal:
                errors.append(f"{where}: {name} names ordinal {target}, which the DLL does not export")
                continue
            target = by_ordinal[ordinal]
        if target not in prototypes:
            errors.append(f"{where}: {name} calls {target}, which the DLL does not export")
            continue
        if target in declared:
            errors.append(f"{where}: {target} is declared again (first on line {declared[target]})")
        declared[target] = number
        cret, ctypes = prototypes[target]
        if len(params) != len(ctypes):
            errors.append(f"{where}: {name} takes {len(params)} argument(s); {target} takes {len(ctypes)}")
            continue
        pushed = 0
        for i, ((passing, pname, ptype, array), ctype) in enumerate(zip(params, ctypes), 1):
            if ctype not in C_PARAMETERS:
                errors.append(f"{where}: {target}'s argument {i} is a {ctype}, which the checker does not know")
                continue
            want_passing, want_type, size = C_PARAMETERS[ctype]
            pushed += size
            if passing in (None, "Optional"):
                errors.append(f"{where}: {name}'s argument {i} cannot be read: {pname}")
            elif array:
                errors.append(f"{where}: {name}'s argument {pname} is an array; pass its first element")
            elif passing != want_passing or ptype != want_type:
                shown = "ByVal " if passing == "ByVal" else ""
                errors.append(f"{where}: {name}'s argument {pname} is {shown}As {ptype}; "
                              f"the {ctype} wants {'ByVal ' if want_passing == 'ByVal' else ''}As {want_type}")
        if C_RETURNS.get(cret, "?") is None:
            if kind != "Sub":
                errors.append(f"{where}: {name} is a Function; {target} returns nothing (Sub)")
        elif cret in C_RETURNS:
            if kind != "Function" or ret != C_RETURNS[cret]:
                errors.append(f"{where}: {name} must be a Function ... As {C_RETURNS[cret]} ({target} returns {cret})")
        else:
            errors.append(f"{where}: {target} returns a {cret}, which the checker does not know")
        if target in exports and exports[target][1] != pushed and not any(e.startswith(where) for e in errors):
            errors.append(f"{where}: {name} pushes {pushed} bytes; {target}@{exports[target][1]} removes "
                          f"{exports[target][1]}")

    for name in sorted(set(prototypes) - set(declared)):
        errors.append(f"{name} has no Declare")

    consts = {}
    for number, line in vb_logical_lines(text):
        m = re.match(r"^\s*(?:Public\s+|Global\s+)?Const\s+(\w+)\s+As\s+Long\s*=\s*(-?\d+)\s*$", line, re.I)
        if m:
            consts[m.group(1)] = (number, int(m.group(2)))
    for name, value in sorted(c_constants(headers).items()):
        if name not in consts:
            errors.append(f"{name} has no Const")
        elif consts[name][1] != value:
            errors.append(f"line {consts[name][0]}: {name} is {consts[name][1]}; the header says {value}")
    return errors


def main(argv):
    if len(argv) < 4:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 64
    with open(argv[1], "rb") as f:
        bas = f.read()
    with open(argv[2], encoding="ascii") as f:
        definition = f.read()
    headers = []
    for path in argv[3:]:
        with open(path, encoding="utf-8") as f:
            headers.append(f.read())
    errors = check(bas, definition, headers)
    for e in errors:
        print("FAIL", e)
    if errors:
        return 1
    print(f"ok: {len(c_prototypes(headers))} Declares match the headers and the export list")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""The shipped module passes the Declare check, forms VB6 also accepts pass
it, and each kind of wrong Declare (or header, or export list) is rejected
with its own reason. The Declares the README shows are the module's own.

usage: vb6_declares_test.py README.md Virelo.bas Virelo.def HEADER...
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vb6_declares  # noqa: E402

failures = 0


def fail(text):
    global failures
    failures += 1
    print("FAIL", text)


def replaced(text, old, new, what):
    if old not in text:
        raise SystemExit(f"FAIL {what}: the module no longer holds {old!r}; update the table")
    return text.replace(old, new, 1)


with open(sys.argv[1], encoding="utf-8") as f:
    README = f.read()
with open(sys.argv[2], "rb") as f:
    BAS = f.read().decode("cp1252")
with open(sys.argv[3], encoding="ascii") as f:
    DEF = f.read()
HEADERS = []
for path in sys.argv[4:]:
    with open(path, encoding="utf-8") as f:
        HEADERS.append(f.read())


def run(bas=BAS, definition=DEF, headers=None):
    return vb6_declares.check(bas.encode("cp1252"), definition, HEADERS if headers is None else headers)


errors = run()
for e in errors:
    fail(f"the shipped module: {e}")

# Other spellings of the same calls, which VB6 makes the same way.
ACCEPTED = [
    ("a line continued", 'ByVal nombre As String, ByVal tamano As Long',
     'ByVal nombre As String, _\r\n    ByVal tamano As Long'),
    ("Private and an explicit ByRef", 'Public Declare Function AbrirCaja Lib "Virelo.dll" (ByVal puerto As String, datos',
     'Private Declare Function AbrirCaja Lib "Virelo.dll" (ByVal puerto As String, ByRef datos'),
    ("another VB name, the export by Alias", 'Declare Sub InitReport Lib "Virelo.dll" (',
     'Declare Sub Iniciar Lib "Virelo.dll" Alias "InitReport" ('),
    ("the export by ordinal", 'Declare Sub PrintRep Lib "Virelo.dll" (', 'Declare Sub PrintRep Lib "Virelo.dll" Alias "#12" ('),
    ("keywords in another case", 'Declare Sub NewRep Lib "Virelo.dll" ()', 'declare sub NewRep lib "Virelo.dll" ()'),
]
for what, old, new in ACCEPTED:
    errors = run(bas=replaced(BAS, old, new, what))
    if errors:
        fail(f"{what}: rejected: {errors}")

# (what, module text replaced, by, a reason the checker must give)
REJECTED = [
    ("an argument too few", ', ByVal item As Long, ByVal valor As String)', ', ByVal item As Long)',
     "AgrItem takes 2 argument(s); AgrItem takes 3"),
    ("an argument too many", 'Declare Sub NewRep Lib "Virelo.dll" ()', 'Declare Sub NewRep Lib "Virelo.dll" (ByVal x As Long)',
     "NewRep takes 1 argument(s); NewRep takes 0"),
    ("a number by reference", 'FindItem Lib "Virelo.dll" (ByVal banda As Long', 'FindItem Lib "Virelo.dll" (banda As Long',
     "FindItem's argument banda is As Long; the int32_t wants ByVal As Long"),
    ("a Double ByRef", '(ByVal ancho As Double', '(ByRef ancho As Double',
     "SetPage's argument ancho is As Double; the double wants ByVal As Double"),
    ("a text by reference", 'SetPrinter Lib "Virelo.dll" (ByVal patron As String', 'SetPrinter Lib "Virelo.dll" (patron As String',
     "SetPrinter's argument patron is As String"),
    ("Integer for Long", 'ItemCount Lib "Virelo.dll" (ByVal banda As Long)', 'ItemCount Lib "Virelo.dll" (ByVal banda As Integer)',
     "ItemCount's argument banda is ByVal As Integer; the int32_t wants ByVal As Long"),
    ("Single for Double", 'ByVal largo As Double', 'ByVal largo As Single',
     "SetPage's argument largo is ByVal As Single"),
    ("a Long where a text goes", 'FindBand Lib "Virelo.dll" (ByVal banda As String)', 'FindBand Lib "Virelo.dll" (ByVal banda As Long)',
     "FindBand's argument banda is ByVal As Long; the const char * wants ByVal As String"),
    ("an untyped argument", '(ByVal segundos As Long)', '(ByVal segundos)',
     "VireloSetPrintServerDeadline's argument segundos is ByVal As Variant"),
    ("the drawer's bytes ByVal", 'datos As Any', 'ByVal datos As Any',
     "AbrirCaja's argument datos is ByVal As Any; the const void * wants As Any"),
    ("the drawer's bytes as an array", 'datos As Any', 'datos() As Byte', "argument datos is an array"),
    ("the sink by reference", '(ByVal receptor As Long', '(receptor As Long',
     "VireloSetMessageSink's argument receptor is As Long; the VireloMessageSink wants ByVal As Long"),
    ("an Optional argument", 'ByVal dpi As Long', 'Optional ByVal dpi As Long', "argument 2 cannot be read"),
    ("Integer returned", '(ByVal banda As String) As Long', '(ByVal banda As String) As Integer',
     "FindBand must be a Function ... As Long"),
    ("a Sub for a Function", 'Public Declare Function AbrirCaja', 'Public Declare Sub AbrirCaja',
     "AbrirCaja must be a Function ... As Long"),
    ("a Function for a Sub", 'Declare Sub PreviewRep Lib "Virelo.dll" ()', 'Declare Function PreviewRep Lib "Virelo.dll" () As Long',
     "PreviewRep is a Function; PreviewRep returns nothing"),
    ("a Declare missing", 'Public Declare Function VireloFindPrinter', "' Public Declare Function VireloFindPrinter",
     "VireloFindPrinter has no Declare"),
    ("a wrong name", 'Declare Sub PrintRep Lib', 'Declare Sub PrintReport Lib',
     "PrintReport calls PrintReport, which the DLL does not export"),
    ("a wrong Alias", 'Declare Sub PreviewRep Lib "Virelo.dll" (', 'Declare Sub PreviewRep Lib "Virelo.dll" Alias "#12" (',
     "PrintRep is declared again"),
    ("an ordinal past the exports", 'Declare Sub NewRep Lib "Virelo.dll" (', 'Declare Sub NewRep Lib "Virelo.dll" Alias "#99" (',
     "ordinal #99, which the DLL does not export"),
    ("another library's name", 'Declare Sub SetFont Lib "Virelo.dll"', 'Declare Sub SetFont Lib "Virelo"',
     "SetFont has no Declare"),
    ("an unreadable Declare", 'Declare Sub NewRep Lib "Virelo.dll" ()', 'Declare Sub NewRep "Virelo.dll" ()',
     "a Declare that cannot be read"),
    ("a Const off", 'VIRELO_JOB_ABORTED As Long = 4', 'VIRELO_JOB_ABORTED As Long = 5',
     "VIRELO_JOB_ABORTED is 5; the header says 4"),
    ("a Const missing", 'Public Const VIRELO_JOB_STOPPED As Long = 2\r\n', '', "VIRELO_JOB_STOPPED has no Const"),
    ("no module name", 'Attribute VB_Name = "Virelo"', 'Attribute VB_Name = "Module1"', "the first line is not"),
    ("lines ending in LF", '\r\n', '\n', "a line ends without CR LF"),
]
for what, old, new, reason in REJECTED:
    text = replaced(BAS, old, new, what)
    if what == "lines ending in LF":
        text = BAS.replace("\r\n", "\n")
    errors = run(bas=text)
    if not any(reason in e for e in errors):
        fail(f"{what}: not rejected with '{reason}': {errors}")

# The other side: a header or an export list that moved on without the module.
SIDE = [
    ("a new function in a header", "headers",
     ("VIRELO_API void VIRELO_CALL VireloSetPrintServerDeadline(int32_t seconds);",
      "VIRELO_API void VIRELO_CALL VireloSetPrintServerDeadline(int32_t seconds);\n"
      "VIRELO_API int32_t VIRELO_CALL VireloNuevo(const char *x);"),
     ["VireloNuevo has no Declare", "VireloNuevo is in a header but not exported"]),
    ("a header's argument changed", "headers",
     ("SetFont(const char *name, int32_t size, int32_t color)", "SetFont(const char *name, double size, int32_t color)"),
     ["SetFont's argument tamano is ByVal As Long; the double wants ByVal As Double"]),
    ("a header's new constant", "headers",
     ("#define VIRELO_JOB_ABORTED 4", "#define VIRELO_JOB_ABORTED 4\n#define VIRELO_JOB_HELD 5"),
     ["VIRELO_JOB_HELD has no Const"]),
    ("the export list's bytes", "def", ("AgrItem@12 @9", "AgrItem@8 @9"),
     ["AgrItem pushes 12 bytes; AgrItem@8 removes 8"]),
    ("an export without a header", "def", ("  VireloFindPrinter@4 @21", "  VireloFindPrinter@4 @21\n  VireloOtro@4 @23"),
     ["VireloOtro is exported but no header declares it"]),
]
for what, side, (old, new), reasons in SIDE:
    if side == "def":
        errors = run(definition=replaced(DEF, old, new, what))
    else:
        headers = [h.replace(old, new, 1) for h in HEADERS]
        if headers == HEADERS:
            raise SystemExit(f"FAIL {what}: no header holds {old!r}; update the table")
        errors = run(headers=headers)
    for reason in reasons:
        if not any(reason in e for e in errors):
            fail(f"{what}: not rejected with '{reason}': {errors}")


# A Declare the README shows, pasted into a form, is the module's line.
def declare_key(line):
    return " ".join(line.split()).split("Declare ", 1)[1]


module_lines = {declare_key(line) for _, line in vb6_declares.vb_logical_lines(BAS) if " Declare " in f" {line}"}
shown = 0
for block in README.split("```vb")[1:]:
    for line in block.split("```", 1)[0].splitlines():
        if " Declare " in f" {line}" and 'Lib "Virelo.dll"' in line:
            shown += 1
            if declare_key(line) not in module_lines:
                fail(f"the README's Declare is not the module's: {line.strip()}")

if failures:
    sys.exit(1)
print(f"ok: the module matches, and the README's {shown} Declares are its own; {len(ACCEPTED)} other spellings "
      f"accepted, {len(REJECTED) + len(SIDE)} faults rejected each for its reason")

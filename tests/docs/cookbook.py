#!/usr/bin/env python3
"""Renders the cookbook's examples and reads them back.

usage: cookbook.py VIRELO REPO_ROOT OUT_DIR

Each example renders without a message; its barcodes, scanned from PNG pages
with zbarimg, carry exactly the values its data file gives the barcode fields;
the first page shown in docs/ has the size a fresh render has. Then each
example's own claims from the cookbook are checked in the PDF's text.
"""
import json
import os
import re
import struct
import subprocess
import sys
from collections import Counter
from decimal import ROUND_HALF_UP, Decimal
from pathlib import Path

EXAMPLES = ["ticket", "ventas_departamentos", "factura", "etiquetas"]
DOCS_DPI = 90   # the pictures in docs/, see scripts/cookbook-images.sh
SCAN_DPI = 200  # a modest scanner's view: every bar at least two pixels wide

failures = []


def fail(message):
    failures.append(message)


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, **kw)


def data_lines(tsv):
    """(band, item, value) of a data file, as the command line reads it."""
    for line in tsv.read_text(encoding="utf-8").split("\n"):
        if line and not line.startswith("#"):
            band, item, value = line.split("\t", 2)
            yield band, item, value


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24]) if head[:8] == b"\x89PNG\r\n\x1a\n" else (0, 0)


def pdf_pages(pdf):
    text = run(["pdftotext", "-layout", str(pdf), "-"]).stdout
    pages = [[" ".join(l.split()) for l in page.split("\n")] for page in text.split("\f")]
    return [[l for l in page if l] for page in pages if any(l.strip() for l in page)]


def amount(text):
    """A value written as Spanish shops write it, 1.234,56."""
    return Decimal(text.replace(".", "").replace(",", "."))


def money(value):
    """As the mask '#,##0.00' prints it under DECIMAL ','."""
    return f"{value.quantize(Decimal('0.01'), ROUND_HALF_UP):,.2f}".translate(str.maketrans(",.", ".,"))


def in_order(wanted, lines):
    rest = iter(lines)
    return all(any(w == l for l in rest) for w in wanted)


def check_ticket(pages, data):
    if len(pages) != 1:
        fail(f"ticket: {len(pages)} pages, one expected")
    totals = {item: value for band, item, value in data if band == "TOTALES"}
    lines = [l for page in pages for l in page]
    wanted = [f"TOTAL {totals['TOTAL']}", f"Efectivo {totals['PAGO']}", f"Cambio {totals['CAMBIO']}"]
    if not in_order(wanted, lines):
        fail(f"ticket: totals {wanted} not printed in order in {lines}")
    # A name wider than its column wraps, and the line grows to hold it.
    if not in_order(["1 Aceite de oliva virgen extra 8,95", "1 l, botella de cristal"], lines):
        fail(f"ticket: the long article does not wrap under itself: {lines}")


def page_heights(pdf):
    """Each page's height in points, as pdfinfo gives it."""
    info = run(["pdfinfo", "-f", "1", "-l", "9999", str(pdf)]).stdout
    return [float(m.group(1)) for m in re.finditer(r"Page +\d+ size: +[\d.]+ x ([\d.]+) pts", info)]


def check_roll(virelo, rep, tsv, out, env):
    """The ticket is a roll: a longer sale is one page, longer by exactly its extra lines."""
    extra = 40
    longer = out / "ticket-longer.tsv"
    lines = tsv.read_text(encoding="utf-8").split("\n")
    first = next(i for i, l in enumerate(lines) if l.startswith("LINEA\t"))
    sold = ["LINEA\tCANTIDAD\t1", "LINEA\tARTICULO\tPan de pueblo", "LINEA\tIMPORTE\t1,20"] * extra
    longer.write_text("\n".join(lines[:first] + sold + lines[first:]), encoding="utf-8")
    heights = []
    for data, pdf in ((tsv, out / "ticket.pdf"), (longer, out / "ticket-longer.pdf")):
        r = run([virelo, "render", str(rep), "--data", str(data), "-o", str(pdf)], env=env)
        heights.append(page_heights(pdf) if r.returncode == 0 else [])
    grown = extra * 4.5 * 72 / 25.4  # one line of the LINEA band is 4.5 mm
    if len(heights[0]) != 1 or len(heights[1]) != 1 or abs(heights[1][0] - heights[0][0] - grown) > 0.5:
        fail(f"ticket: page heights {heights} for the sale and for {extra} lines more; "
             f"one page each, {grown:.1f} pt longer, expected of a roll")


def check_ventas(pages, data):
    count = len(pages)
    if count < 2:
        fail(f"ventas_departamentos: {count} page(s), the example is meant to run over several")
    for n, page in enumerate(pages, 1):
        if f"Página {n} de {count}" not in page:
            fail(f"ventas_departamentos: page {n} lacks 'Página {n} de {count}': {page[-3:]}")
    # Every department, then its subtotal and at the end the grand total, as
    # the report computed them, against the sums of the data's own amounts.
    wanted, department, subtotal, total = [], None, Decimal(0), Decimal(0)
    for band, item, value in data + [("DEPARTAMENTO", "NOMBRE", None)]:
        if band == "DEPARTAMENTO":
            if department is not None:
                wanted.append(f"Subtotal {department} {money(subtotal)}")
            department, subtotal = value, Decimal(0)
            if value is not None:
                wanted.append(value)
        elif item == "IMPORTE":
            subtotal += amount(value)
            total += amount(value)
    wanted.append(f"Total general {money(total)}")
    lines = [l for page in pages for l in page]
    if not in_order(wanted, lines):
        fail(f"ventas_departamentos: departments, subtotals and total not in order: {wanted}")


def check_factura(pages, data):
    """Each page carries forward what the pages before it printed, and its footer what it ends on."""
    if len(pages) < 3:
        fail(f"factura: {len(pages)} page(s), the example is meant to run over three")
    codes = {value for band, item, value in data if item == "CODIGO"}
    before, rows = Decimal(0), 0
    for n, page in enumerate(pages, 1):
        on_page = [amount(l.split()[-1]) for l in page if l.split()[0] in codes]
        rows += len(on_page)
        through = before + sum(on_page)
        carried = [l for l in page if l.startswith("Suma anterior")]
        if carried != ([f"Suma anterior {money(before)}"] if n > 1 else []):
            fail(f"factura: page {n} carries {carried}, its pages before printed {money(before)}")
        if f"Suma y sigue {money(through)}" not in page:
            fail(f"factura: page {n} lacks 'Suma y sigue {money(through)}': {page[-3:]}")
        before = through
    lines = [l for page in pages for l in page]
    given = sum(amount(value) for band, item, value in data if item == "IMPORTE")
    if rows != len(codes) or before != given or not in_order([f"{rows} líneas Base imponible {money(given)}"], lines):
        fail(f"factura: {rows} lines summing {money(before)} printed, the data gives {len(codes)} summing {money(given)}")


def check_etiquetas(pages, data):
    labels = sum(1 for band, item, _ in data if item == "NOMBRE")
    if labels != 24 or len(pages) != 1:
        fail(f"etiquetas: {labels} labels on {len(pages)} pages, a full sheet of 24 on one expected")


CHECKS = {"ticket": check_ticket, "ventas_departamentos": check_ventas, "factura": check_factura,
          "etiquetas": check_etiquetas}


def main():
    virelo, root, out = sys.argv[1], Path(sys.argv[2]), Path(sys.argv[3])
    out.mkdir(parents=True, exist_ok=True)
    env = dict(os.environ, LC_ALL="C.UTF-8")
    for name in EXAMPLES:
        rep, tsv = root / "examples" / f"{name}.rep", root / "examples" / f"{name}.tsv"
        data = list(data_lines(tsv))

        # Every example checks clean, on its own and against its data.
        r = run([virelo, "check", str(rep), "--data", str(tsv)], env=env)
        if r.returncode != 0:
            fail(f"{name}: virelo check gave {r.returncode}: {r.stdout.strip()} {r.stderr.strip()}")

        pdf = out / f"{name}.pdf"
        r = run([virelo, "render", str(rep), "--data", str(tsv), "-o", str(pdf)], env=env)
        messages = [l for l in r.stderr.splitlines() if not re.match(r"virelo: wrote \d+ pages? to ", l)]
        if r.returncode != 0 or messages:
            fail(f"{name}: render gave {r.returncode} and {messages}")
            continue
        pages = pdf_pages(pdf)
        CHECKS[name](pages, data)
        if name == "ticket":
            check_roll(virelo, rep, tsv, out, env)

        # Barcodes read back as their data.
        described = json.loads(run([virelo, "inspect", "--json", str(rep)], env=env).stdout)
        barcode_items = {(b["name"], i["name"]) for b in described["bands"] for i in b["items"]
                         if i.get("kind") == "barcode"}
        expected = Counter(v for band, item, v in data if (band, item) in barcode_items)
        scans = out / name
        scans.mkdir(exist_ok=True)
        pattern = scans / "page-%d.png"
        run([virelo, "render", str(rep), "--data", str(tsv), "-o", str(pattern), "--dpi", str(SCAN_DPI)], env=env)
        decoded = Counter()
        for n in range(1, len(pages) + 1):
            page = scans / f"page-{n}.png"
            decoded.update(run(["zbarimg", "--quiet", "--raw", str(page)]).stdout.split("\n")[:-1])
        if decoded != expected:
            fail(f"{name}: scanned {sorted(decoded.elements())}, the data gives {sorted(expected.elements())}")
        if name != "ventas_departamentos" and not expected:
            fail(f"{name}: no barcode values in the data")

        # The picture in docs/ is the first page at DOCS_DPI.
        shown = root / "docs" / f"{name}-page1.png"
        fresh = out / f"{name}-docs-%d.png"
        run([virelo, "render", str(rep), "--data", str(tsv), "-o", str(fresh), "--dpi", str(DOCS_DPI)], env=env)
        if not shown.exists():
            fail(f"{name}: {shown} is missing (scripts/cookbook-images.sh makes it)")
        elif png_size(shown) != png_size(out / f"{name}-docs-1.png"):
            fail(f"{name}: {shown.name} is {png_size(shown)}, a fresh render {png_size(out / f'{name}-docs-1.png')}")
        elif shown.stat().st_size > 200_000:
            fail(f"{name}: {shown.name} has {shown.stat().st_size} bytes, more than 200 KB")
        print(f"{name}: {len(pages)} page(s), {sum(decoded.values())} barcode(s) read back")
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

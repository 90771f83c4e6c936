#!/usr/bin/python3
"""Reads workbooks back for the tests, with readers that share no code with our writer.

  read_xls.py BOOK.xls       the workbook through xlrd
  read_xls.py --csv A.csv..  CSV files (LibreOffice's output) through Python's csv module

Prints JSON. A workbook is {"sheets": [{"name": ..., "rows": [[cell, ...], ...]}]}, a cell is
null (empty), ["s", text], ["n", number] or ["d", when]: when is "HH:MM:SS" for a time of day,
"YYYY-MM-DD" for a whole day, else "YYYY-MM-DDTHH:MM:SS". CSV files give [[field, ...], ...]
each, in the order given.
"""
import csv
import json
import sys

import xlrd


def cell(book, c):
    if c.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
        return None
    if c.ctype == xlrd.XL_CELL_TEXT:
        return ["s", c.value]
    if c.ctype == xlrd.XL_CELL_NUMBER:
        return ["n", c.value]
    if c.ctype == xlrd.XL_CELL_DATE:
        y, mo, d, h, mi, s = xlrd.xldate_as_tuple(c.value, book.datemode)
        if y == 0:
            return ["d", "%02d:%02d:%02d" % (h, mi, s)]
        if c.value == int(c.value):
            return ["d", "%04d-%02d-%02d" % (y, mo, d)]
        return ["d", "%04d-%02d-%02dT%02d:%02d:%02d" % (y, mo, d, h, mi, s)]
    return ["?", repr(c.value)]


def workbook(path):
    book = xlrd.open_workbook(path)
    return {"sheets": [{"name": sh.name,
                        "rows": [[cell(book, c) for c in sh.row(r)] for r in range(sh.nrows)]}
                       for sh in book.sheets()]}


def csv_files(paths):
    out = []
    for p in paths:
        with open(p, newline="", encoding="utf-8") as f:
            out.append(list(csv.reader(f)))
    return out


if __name__ == "__main__":
    result = csv_files(sys.argv[2:]) if sys.argv[1] == "--csv" else workbook(sys.argv[1])
    json.dump(result, sys.stdout, ensure_ascii=False)

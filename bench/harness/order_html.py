"""The peers' input: each benchmark sales order as one HTML page with the same
data as our template reads (company, customer, order, lines, totals), the same
faces (the template's Tahoma, which fontconfig resolves for every side alike:
Noto Sans for Latin, Loma for Thai) and an A4 print stylesheet.

The page is laid out as templates/sales_order.xml lays out the order, page for
page: the same margins, the heading with the company, title and customer boxes
on every page, rows of 6.5 mm under a repeated column heading, the totals and
signatures after the last row (each on a page of its own when it does not fit)
and a footer line. So both sides write the same pages, and sizes and pages per
second compare like with like."""

import html
import json
import subprocess

import environment

# Millimetres, as the template has them.
PAGE_MARGINS = {"top": 10, "right": 10, "bottom": 8, "left": 10}
_HEADING_HEIGHT, _FOOTER_HEIGHT = 73, 7
_BODY = 297 - PAGE_MARGINS["top"] - PAGE_MARGINS["bottom"] - _HEADING_HEIGHT - _FOOTER_HEIGHT
_COLUMNS_HEIGHT, _ROW_HEIGHT, _TOTALS_HEIGHT, _SIGNATURES_HEIGHT = 8, 6.5, 50, 30
_ROWS_PER_PAGE = int((_BODY - _COLUMNS_HEIGHT) // _ROW_HEIGHT)
_COLUMNS = [("ลำดับ", 10, "c"), ("รหัสสินค้า", 18, ""), ("รายการสินค้า", 64, ""), ("จำนวน", 14, "n"),
            ("หน่วย", 26, ""), ("ราคา/หน่วย", 20, "n"), ("ส่วนลด", 14, "n"), ("จำนวนเงิน", 24, "n")]

_STYLE = f"""
@page {{ size: A4; margin: {PAGE_MARGINS['top']}mm {PAGE_MARGINS['right']}mm {PAGE_MARGINS['bottom']}mm {PAGE_MARGINS['left']}mm; }}
body {{ font-family: Tahoma, sans-serif; font-size: 9pt; margin: 0; color: #000; }}
.page {{ position: relative; width: 190mm; height: 278mm; overflow: hidden; page-break-after: always; }}
.page:last-child {{ page-break-after: auto; }}
.a {{ position: absolute; white-space: nowrap; overflow: hidden; }}
.box {{ position: absolute; border: 0.3mm solid #000; box-sizing: border-box; }}
.title {{ left: 132mm; top: 0; width: 58mm; height: 22mm; background: #eef2f7; border-width: 0.4mm;
          text-align: center; color: #1f3a60; }}
.b {{ font-weight: bold; }}
table.lines {{ position: absolute; left: 0; top: {_HEADING_HEIGHT}mm; width: 190mm; border-collapse: collapse; table-layout: fixed; }}
table.lines th, table.lines td {{ box-sizing: border-box; }}
table.lines th {{ height: {_COLUMNS_HEIGHT}mm; border: 0.2mm solid #000; background: #dfe6ef; padding: 0; }}
table.lines td {{ height: {_ROW_HEIGHT}mm; border: 0.2mm solid #9aa5b1; border-top: 0; padding: 0 1mm;
                  vertical-align: top; white-space: nowrap; overflow: hidden; }}
td.n {{ text-align: right; }}
td.c {{ text-align: center; }}
.words {{ border: 0.3mm solid #000; background: #eef2f7; font-size: 10pt; font-weight: bold; text-align: center;
          line-height: 9mm; }}
.foot {{ position: absolute; left: 0; bottom: 0; width: 190mm; height: {_FOOTER_HEIGHT}mm; border-top: 0.3mm solid #9aa5b1;
         font-size: 7.5pt; color: #44546a; }}
"""


_COMPANY_SQL = """
select json_build_object(
  'name', p.namethai,
  'address', concat_ws(' ', trim(p.address1), trim(p.address2), trim(p.address3)),
  'address4', concat_ws(' ', trim(p.address4), trim(p.zip)),
  'taxno', p.taxno, 'telephone', p.telephone)
from company p join databaselist o on (o.company = p.id)
where o.databasename = upper('{db}')
"""

_ORDER_SQL = """
select json_build_object(
  'sono', h.sono, 'sodate', to_char(h.sodate, 'DD/MM/YYYY'), 'reference', h.reference,
  'duedays', h.duedays, 'shipdate', to_char(h.shipdate, 'DD/MM/YYYY'), 'remark', h.remark,
  'salesman', concat_ws(' ', s.code, s.name),
  'customer', json_build_object('code', c.code, 'name', c.name,
     'address', concat_ws(' ', c.address1, c.address2, c.address3, c.zipcode), 'phone', c.phoneno),
  'subtotal', h.subtotal, 'taxrate', h.taxrate, 'taxtotal', h.taxtotal, 'total', h.total,
  'weight', (select sum(d.quantity * u.volumnfraction) from sodt d
               join productunits u on u.id = d.productunits where d.sohd = h.id),
  'lines', (select json_agg(json_build_object(
       'no', d.sorecno, 'code', p.code, 'name', p.thainame, 'quantity', d.quantity,
       'unit', u.unitname, 'price', d.price, 'discount', d.discountamt, 'total', d.total)
       order by d.sorecno)
     from sodt d join product p on (p.id = d.product) join productunits u on (u.id = d.productunits)
     where d.sohd = h.id))
from sohd h join customer c on (c.id = h.customer) left join salesman s on (s.id = h.salesman)
where h.sono = '{sono}'
"""


def order_product_names(env: environment.Environment, sono: str):
    """The Thai names of the products on an order's lines."""
    return env.psql(env.company_db, "select p.thainame from sodt d join sohd h on (h.id = d.sohd) "
                    f"join product p on (p.id = d.product) where h.sono = '{sono}'").splitlines()


def _money(value):
    return f"{float(value or 0):,.2f}"


def _quantity(value):
    return f"{float(value or 0):,.0f}"


def _thai_words(env, amount):
    """The total in Thai words from the library's own function, so both sides print the same text."""
    program = env.build / "bench" / "bench-thai-words"
    return subprocess.run([str(program), str(amount)], capture_output=True, text=True,
                          check=True).stdout.strip()


def _pages(lines):
    """What each page holds: its rows, and whether the totals or signatures close it."""
    pages = [{"rows": lines[i:i + _ROWS_PER_PAGE], "totals": False, "signatures": False}
             for i in range(0, len(lines), _ROWS_PER_PAGE)] or [{"rows": [], "totals": False, "signatures": False}]
    left = _BODY - _COLUMNS_HEIGHT - _ROW_HEIGHT * len(pages[-1]["rows"])
    for block, height in (("totals", _TOTALS_HEIGHT), ("signatures", _SIGNATURES_HEIGHT)):
        if left < height:
            pages.append({"rows": [], "totals": False, "signatures": False})
            left = _BODY - _COLUMNS_HEIGHT
        pages[-1][block] = True
        left -= height
    return pages


def _at(left, top, width, text, cls="", style=""):
    return f'<div class="a {cls}" style="left:{left}mm;top:{top}mm;width:{width}mm;{style}">{text}</div>'


def order_page(env: environment.Environment, sono: str) -> str:
    company = json.loads(env.psql(environment.CONFIG_DB, _COMPANY_SQL.format(db=env.company_db)))
    order = json.loads(env.psql(env.company_db, _ORDER_SQL.format(sono=sono)))
    e = html.escape
    customer = order["customer"]
    pages = _pages(order["lines"])
    heading_cells = "".join(f'<th style="width:{width}mm">{title}</th>' for title, width, _ in _COLUMNS)

    def heading(number):
        return "".join([
            _at(0, 0, 128, e(company["name"]), "b", "font-size:16pt"),
            _at(0, 9, 128, e(company["address"]) + "<br>" + e(company["address4"])),
            _at(0, 19, 128, f"เลขประจำตัวผู้เสียภาษีอากร {e(company['taxno'] or '')}   โทร. {e(company['telephone'] or '')}"),
            '<div class="box title"><div style="font-size:20pt;font-weight:bold">ใบสั่งขาย</div>'
            f'<div>SALES ORDER</div><div style="color:#000">หน้า {number}/{len(pages)}</div></div>',
            '<div class="box" style="left:0;top:28mm;width:118mm;height:42mm"></div>',
            _at(1, 29, 22, "รหัสลูกค้า", "b"), _at(23, 29, 94, e(customer["code"])),
            _at(1, 35, 22, "ชื่อลูกค้า", "b"), _at(23, 35, 94, e(customer["name"]), "b"),
            _at(1, 41, 22, "ที่อยู่", "b"), _at(23, 41, 94, e(customer["address"])),
            _at(1, 63, 22, "โทรศัพท์", "b"), _at(23, 63, 94, e(customer["phone"] or "")),
            '<div class="box" style="left:120mm;top:28mm;width:70mm;height:42mm"></div>',
            _at(121, 29, 24, "เลขที่", "b"), _at(145, 29, 44, e(order["sono"]), "b"),
            _at(121, 36, 24, "วันที่", "b"), _at(145, 36, 44, order["sodate"]),
            _at(121, 42, 24, "อ้างอิง", "b"), _at(145, 42, 44, e(order["reference"] or "")),
            _at(121, 48, 24, "เครดิต", "b"), _at(145, 48, 44, f"{order['duedays']} วัน"),
            _at(121, 54, 24, "กำหนดส่ง", "b"), _at(145, 54, 44, order["shipdate"] or ""),
            _at(121, 63, 24, "พนักงานขาย", "b"), _at(145, 63, 44, e(order["salesman"] or "")),
        ])

    def row(line):
        values = [line["no"], e(line["code"]), e(line["name"]), _quantity(line["quantity"]),
                  e(line["unit"] or ""), _money(line["price"]),
                  _money(line["discount"]) if float(line["discount"] or 0) else "", _money(line["total"])]
        return "<tr>" + "".join(f'<td class="{kind}">{value}</td>' for value, (_, _, kind) in zip(values, _COLUMNS)) + "</tr>"

    def closing(top, page):
        parts = []
        if page["totals"]:
            parts += [_at(0, top + 2, 18, "หมายเหตุ", "b"), _at(18, top + 2, 98, e(order["remark"] or "")),
                      _at(0, top + 15, 36, "น้ำหนักรวมโดยประมาณ", "b"),
                      _at(36, top + 15, 34, f"{_money(order['weight'])} กก."),
                      _at(70, top + 15, 46, f"รวม {len(order['lines'])} รายการ", style="text-align:right"),
                      f'<div class="box words" style="left:0;top:{top + 30}mm;width:116mm;height:9mm">'
                      f'({e(_thai_words(env, order["total"]))})</div>',
                      _at(118, top + 1, 46, "รวมเงิน"), _at(164, top + 1, 26, _money(order["subtotal"])),
                      _at(118, top + 25, 46, f"ภาษีมูลค่าเพิ่ม {float(order['taxrate'] or 0):g}%"),
                      _at(164, top + 25, 26, _money(order["taxtotal"])),
                      f'<div class="box" style="left:118mm;top:{top + 31}mm;width:72mm;height:8mm;background:#dfe6ef;'
                      f'font-size:10pt;font-weight:bold;text-align:right;line-height:8mm">จำนวนเงินทั้งสิ้น '
                      f'&nbsp; {_money(order["total"])}</div>']
            top += _TOTALS_HEIGHT
        if page["signatures"]:
            for left, caption in ((0, "ผู้สั่งซื้อ"), (65, "พนักงานขาย"), (130, "ผู้อนุมัติ")):
                parts += [_at(left, top + 12, 60, "ลงชื่อ ..................................................", style="text-align:center"),
                          _at(left, top + 18, 60, caption, style="text-align:center"),
                          _at(left, top + 23, 60, "วันที่ ......../......../........", style="text-align:center")]
        return "".join(parts)

    body = []
    for number, page in enumerate(pages, 1):
        rows = "".join(row(line) for line in page["rows"])
        after_rows = _HEADING_HEIGHT + _COLUMNS_HEIGHT + _ROW_HEIGHT * len(page["rows"])
        body.append(f'<div class="page">{heading(number)}'
                    f'<table class="lines"><tr>{heading_cells}</tr>{rows}</table>'
                    f'{closing(after_rows, page)}'
                    f'<div class="foot"><span>พิมพ์โดย {e(order["salesman"] or "")}</span>'
                    f'<span style="float:right">{e(order["sono"])}  หน้า {number}/{len(pages)}</span></div></div>')
    return f"""<!DOCTYPE html>
<html lang="th"><head><meta charset="utf-8"><title>{e(order['sono'])}</title>
<style>{_STYLE}</style></head><body>
{"".join(body)}
</body></html>
"""

"""The peers' input: each benchmark sales order as one HTML page with the same
data as our template reads (company, customer, order, lines, totals), the same
faces (the template's Tahoma, which fontconfig resolves for every side alike:
Noto Sans for Latin, Loma for Thai) and an A4 print stylesheet."""

import html
import json
import subprocess

import environment

_STYLE = """
@page { size: A4; margin: 12mm 10mm 14mm 10mm;
        @bottom-right { content: "หน้า " counter(page) " / " counter(pages);
                        font-family: Tahoma, sans-serif; font-size: 11pt; } }
body { font-family: Tahoma, sans-serif; font-size: 10pt; line-height: 1.2; margin: 0; color: #000; }
h1 { font-size: 18pt; margin: 0; }
h2 { font-size: 16pt; text-align: center; margin: 3mm 0; }
.head, .party { width: 100%; border-collapse: collapse; }
.party td { vertical-align: top; border: 0.3mm solid #000; padding: 1mm 2mm; width: 50%; }
table.lines { width: 100%; border-collapse: collapse; margin-top: 3mm; font-size: 9pt; }
table.lines thead { display: table-header-group; }
table.lines th { border: 0.3mm solid #000; background: #ddd; padding: 1mm; }
table.lines td { border-left: 0.3mm solid #000; border-right: 0.3mm solid #000; padding: 0.5mm 1mm; }
table.lines tr { page-break-inside: avoid; }
td.n { text-align: right; white-space: nowrap; }
table.totals { margin-left: auto; border-collapse: collapse; margin-top: 2mm; }
table.totals td { padding: 0.5mm 2mm; }
.words { text-align: center; font-weight: bold; border: 0.3mm solid #000; padding: 1mm; margin-top: 2mm; }
.sign { margin-top: 12mm; width: 100%; }
.sign td { text-align: center; width: 33%; padding-top: 10mm; }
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


def order_page(env: environment.Environment, sono: str) -> str:
    company = json.loads(env.psql(environment.CONFIG_DB, _COMPANY_SQL.format(db=env.company_db)))
    order = json.loads(env.psql(env.company_db, _ORDER_SQL.format(sono=sono)))
    e = html.escape
    rows = "\n".join(
        f"<tr><td class='n'>{line['no']}</td><td>{e(line['code'])}</td><td>{e(line['name'])}</td>"
        f"<td class='n'>{_quantity(line['quantity'])}</td><td>{e(line['unit'] or '')}</td>"
        f"<td class='n'>{_money(line['price'])}</td><td class='n'>{_money(line['discount'])}</td>"
        f"<td class='n'>{_money(line['total'])}</td></tr>"
        for line in order["lines"])
    customer = order["customer"]
    return f"""<!DOCTYPE html>
<html lang="th"><head><meta charset="utf-8"><title>{e(order['sono'])}</title>
<style>{_STYLE}</style></head><body>
<h1>{e(company['name'])}</h1>
<div>{e(company['address'])}</div>
<div>{e(company['address4'])} เลขประจำตัวผู้เสียภาษี {e(company['taxno'] or '')} โทร {e(company['telephone'] or '')}</div>
<h2>ใบสั่งขาย / SALES ORDER</h2>
<table class="party"><tr>
<td>ลูกค้า: {e(customer['code'])} {e(customer['name'])}<br>{e(customer['address'])}<br>โทร {e(customer['phone'] or '')}</td>
<td>เลขที่: {e(order['sono'])}<br>วันที่: {order['sodate']}<br>อ้างอิง: {e(order['reference'] or '')}<br>
พนักงานขาย: {e(order['salesman'] or '')}<br>เครดิต {order['duedays']} วัน ส่งของ {order['shipdate'] or ''}</td>
</tr></table>
<table class="lines"><thead><tr><th>ลำดับ</th><th>รหัสสินค้า</th><th>รายการ</th><th>จำนวน</th><th>หน่วย</th>
<th>ราคา/หน่วย</th><th>ส่วนลด</th><th>จำนวนเงิน</th></tr></thead>
<tbody>
{rows}
</tbody></table>
<table class="totals">
<tr><td>รวมเงิน</td><td class="n">{_money(order['subtotal'])}</td></tr>
<tr><td>ภาษีมูลค่าเพิ่ม {_money(order['taxrate'])} %</td><td class="n">{_money(order['taxtotal'])}</td></tr>
<tr><td><b>จำนวนเงินรวมทั้งสิ้น</b></td><td class="n"><b>{_money(order['total'])}</b></td></tr>
</table>
<div>น้ำหนักรวมโดยประมาณ {_money(order['weight'])} กก.</div>
<div class="words">({e(_thai_words(env, order['total']))})</div>
<div>หมายเหตุ: {e(order['remark'] or '')}</div>
<table class="sign"><tr><td>ผู้สั่งซื้อ</td><td>ผู้อนุมัติ</td><td>ผู้รับมอบอำนาจ</td></tr></table>
</body></html>
"""

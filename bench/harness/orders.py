"""The benchmark's own rows in the demo company database: Thai products with
units and prices, one customer, sales orders of 20, 200 and 2,000 lines, and the
fixtures the service loops call (a promotion, a tax code, a number series).
Every id is 900000 or above, so a second load replaces the first and nothing
of the demo data is touched."""

import random

BASE_ID = 900000
ORDER_SIZES = (20, 200, 2000)
ORDER_DATE = "2026-11-16"  # an open period of the demo company

_ITEMS = ["น้ำปลาแท้", "ข้าวหอมมะลิ", "น้ำมันพืช", "ซอสหอยนางรม", "ก๋วยเตี๋ยวเส้นเล็ก",
          "ไข่ไก่สด", "น้ำตาลทรายขาว", "กะทิกล่อง", "ผงซักฟอก", "สบู่เหลว",
          "ยาสีฟัน", "แชมพูสมุนไพร", "น้ำดื่ม", "กาแฟสำเร็จรูป", "ชาเขียว",
          "นมถั่วเหลือง", "บะหมี่กึ่งสำเร็จรูป", "ซีอิ๊วขาว", "พริกแกงเผ็ด", "น้ำส้มสายชู"]
_BRANDS = ["ตราช้างทอง", "ตราเสือเผ่น", "ตรานกยูง", "ตราม้าบิน", "ตราดอกบัว",
           "ตราปลาวาฬ", "ตราภูเขา", "ตราใบโพธิ์", "ตราแม่ครัว", "ตรากุ้งมังกร"]
_SIZES = ["เล็ก", "กลาง", "ใหญ่", "จัมโบ้", "แพ็คคู่", "แพ็ค๖", "ลัง", "ถุง", "ขวด", "กล่อง"]
_UNITS = ["ขวด", "ถุง", "กล่อง", "แพ็ค", "ชิ้น", "ลัง"]

PRODUCT_COUNT = len(_ITEMS) * len(_BRANDS) * len(_SIZES)  # 2,000 distinct names

# What the service loops of both sides are called with (see fixtures_sql).
SERVICE_FIXTURE = {
    "customer": BASE_ID + 1, "product": BASE_ID + 1, "unit": BASE_ID + 1, "pricetype": 1,
    "date": ORDER_DATE, "tax": BASE_ID + 1, "doccode": "BENCHSO", "branch": "HQ",
    "warehouse": BASE_ID + 1, "quantity": 1,
}


def product_name(index):
    item = _ITEMS[index % len(_ITEMS)]
    brand = _BRANDS[(index // len(_ITEMS)) % len(_BRANDS)]
    size = _SIZES[(index // (len(_ITEMS) * len(_BRANDS))) % len(_SIZES)]
    return f"{item} {brand} {size}"


def order_no(lines):
    return f"SOB{lines:07d}"


def order_id(lines):
    return BASE_ID + lines


class Sql(str):
    """A value written into the statement as it is (an expression, not text)."""


def _quote(value):
    if isinstance(value, Sql):
        return value
    if value is None:
        return "null"
    if isinstance(value, (int, float)):
        return repr(value)
    return "'" + str(value).replace("'", "''") + "'"


def _insert(table, columns, rows):
    values = ",\n".join("(" + ", ".join(_quote(v) for v in row) + ")" for row in rows)
    return f"insert into {table} ({', '.join(columns)}) values\n{values};\n"


def _order_lines(lines, rng):
    """(sorecno, product id, unit id, quantity, price, discount %, discount amount, total)"""
    result = []
    for n in range(1, lines + 1):
        index = rng.randrange(PRODUCT_COUNT) if lines < PRODUCT_COUNT else n - 1
        quantity = rng.randint(1, 48)
        price = round(rng.uniform(9, 950), 2)
        discount = rng.choice([0, 0, 0, 2, 5, 10])
        amount = round(quantity * price * discount / 100, 2)
        result.append((n, BASE_ID + 1 + index, BASE_ID + 1 + index, quantity, price,
                       discount, amount, round(quantity * price - amount, 2)))
    return result


def load_sql():
    """The SQL that (re)loads every benchmark row, as one transaction."""
    rng = random.Random(20261222)
    first = BASE_ID
    sql = ["begin;\n"]
    for table, key in [("sodt", "sohd"), ("sohd", "id"), ("productonhand", "productunits"),
                       ("productprice", "id"), ("promotion_dt", "id"), ("productunits", "id"),
                       ("product", "id"), ("customer", "id"), ("tax", "id"),
                       ("documentno", "id"), ("warehouse", "id")]:
        sql.append(f"delete from {table} where {key} > {first};\n")

    products = [(first + 1 + i, f"B{i + 1:05d}", product_name(i), "N", "N", "Y") for i in range(PRODUCT_COUNT)]
    sql.append(_insert("product", ["id", "code", "thainame", "negative", "delflag", "active"], products))
    units = [(first + 1 + i, first + 1 + i, _UNITS[i % len(_UNITS)], 1, "Y", f"885{i + 1:010d}",
              round(0.05 * (i % 40 + 1), 2)) for i in range(PRODUCT_COUNT)]
    sql.append(_insert("productunits", ["id", "product", "unitname", "fraction", "stockunitflag", "barcode",
                                        "volumnfraction"], units))
    prices = [(first + 1 + i, first + 1 + i, first + 1 + i, 1, round(rng.uniform(9, 950), 2))
              for i in range(PRODUCT_COUNT)]
    sql.append(_insert("productprice", ["id", "product", "productunits", "pricetype", "price"], prices))

    sql.append(_insert("warehouse", ["id", "code", "name"], [(first + 1, "BWH", "คลังสินค้าทดสอบ")]))
    sql.append(_insert("customer", ["id", "code", "name", "address1", "address2", "address3", "zipcode",
                                    "phoneno", "province", "zone", "creditlimit", "pricelevel", "delflag"],
                       [(first + 1, "BC0001", "บริษัท ร้านค้าส่งทดสอบ จำกัด", "๑๒๓ ถนนเจริญกรุง",
                         "แขวงบางรัก เขตบางรัก", "กรุงเทพมหานคร", "10500", "02-123-4567", 11, 21,
                         5000000, 2, "N")]))
    # The service loops' fixtures: a promotion for every customer (so GetPrice
    # takes its longest path), a tax code and a number series. The periods
    # are the demo company's (November 2026 is open).
    sql.append(_insert("promotion_dt", ["id", "product", "productunits", "pricetype", "customer",
                                        "startdate", "stopdate", "price", "discpercent"],
                       [(first + 1, first + 1, first + 1, 1, 0, "2026-01-01", "2026-12-31", 88.5, "5")]))
    sql.append(_insert("tax", ["id", "code", "description", "rate"], [(first + 1, "BV7", "ภาษีมูลค่าเพิ่ม", 7)]))
    sql.append(_insert("documentno", ["id", "code", "docyear", "description", "prefix", "lastno",
                                      "documentlength", "autorun", "doctype"],
                       [(first + 1, "BENCHSO", 2026, "ใบสั่งขายทดสอบ", "BS26", 0, 12, "Y", "SO")]))

    line_id = first
    for lines in ORDER_SIZES:
        detail = _order_lines(lines, rng)
        subtotal = round(sum(row[7] for row in detail), 2)
        tax = round(subtotal * 0.07, 2)
        sql.append(_insert("sohd", ["id", "sono", "sodate", "salesman", "customer", "reference", "duedays",
                                    "shipdate", "remark", "subtotal", "taxrate", "taxtotal", "total",
                                    "approved", "delflag"],
                           [(order_id(lines), order_no(lines), ORDER_DATE, Sql("(select min(id) from salesman)"), first + 1, f"PO-{lines}", 30,
                             "2026-06-30", f"ใบสั่งขาย {lines} รายการ สำหรับวัดความเร็ว", subtotal, 7, tax,
                             round(subtotal + tax, 2), "N", "N")]))
        sql.append(_insert("sodt", ["id", "sohd", "sorecno", "product", "productunits", "warehouse", "quantity",
                                    "price", "discount", "discountamt", "total", "taxrate"],
                           [(line_id + row[0], order_id(lines), row[0], row[1], row[2], first + 1,
                             row[3], row[4], row[5], row[6], row[7], 7) for row in detail]))
        line_id += lines
    sql.append("commit;\n")
    return "".join(sql)


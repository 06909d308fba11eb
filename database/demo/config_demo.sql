-- Demo configuration database: one Thai company (id 1) whose database is
-- SHOP01, menus, users with rights and the authorizers of guarded actions.
-- Written in the SQL both servers accept (N'' literals, 'YYYYMMDD' dates).

insert into company (id, code, password, namethai, nameeng, shortname,
                     address1, address2, address3, address4, province, zip,
                     telephone, fax, email, logo, taxno, installdate, runyear, localserver) values
 (1, N'SMM', N'smm2569', N'บริษัท สยามมินิมาร์ท จำกัด', N'Siam Minimart Co., Ltd.', N'สยามมินิมาร์ท',
  N'เลขที่ 123/45 ถนนสุขุมวิท', N'แขวงคลองเตยเหนือ', N'เขตวัฒนา', N'กรุงเทพมหานคร', N'กรุงเทพมหานคร', N'10110',
  N'02-123-4567', N'02-123-4568', N'info@siamminimart.co.th', N'pictures/logo_smm.png', N'0105561234567',
  '20230401', 2026, N'localhost'),
 (2, N'TST', null, N'ร้านทดสอบ ชื่อฐานข้อมูลตัวเล็ก', N'Lower-case Listing Shop', N'ทดสอบ',
  N'99 หมู่ 1', null, null, null, N'นนทบุรี', N'11000', null, null, null, null, N'0994000000001',
  '20240101', 2026, null),
 (3, N'NCF', null, N'ร้านไม่มีการตั้งค่า', N'No Config Shop', null,
  N'1 ถนนนิมมานเหมินท์', null, null, null, N'เชียงใหม่', N'50200', null, null, null, null, N'0505560000003',
  '20240101', 2026, null);

-- SHOP01 is listed in capitals as the start-up looks it up; shop02 is listed
-- in lower case only (not found), SHOP03 has no companyconfig row.
insert into databaselist (id, databasename, company, description, yearno) values
 (1, N'SHOP01', 1, N'สยามมินิมาร์ท สำนักงานใหญ่ ปี 2569', 2026),
 (2, N'shop02', 2, N'ร้านทดสอบ', 2026),
 (3, N'SHOP03', 3, N'ร้านไม่มีการตั้งค่า', 2026);

insert into menu (id, description, command, menuoption) values
 (10, N'ใบเสนอราคา', N'FrQuotation', N'SALE'),
 (11, N'ใบจองสินค้า', N'FrBooking', N'SALE'),
 (12, N'ใบสั่งขาย', N'FrSaleOrder', N'SALE'),
 (13, N'ใบกำกับภาษี / ใบแจ้งหนี้', N'FrInvoice', N'SALE'),
 (14, N'ใบลดหนี้', N'FrCreditNote', N'AR'),
 (15, N'ใบเพิ่มหนี้', N'FrDebitNote', N'AR'),
 (20, N'ขายหน้าร้าน (POS)', N'FrPos', N'POS'),
 (30, N'ใบขอซื้อ', N'FrPurchaseRequest', N'PURCHASE'),
 (31, N'ใบสั่งซื้อ', N'FrPurchaseOrder', N'PURCHASE'),
 (40, N'ปิดงวดบัญชี', N'FrClosePeriod', N'GL'),
 (90, N'Users and rights', N'FrUsers', N'SYSTEM');

insert into companyconfig (company, picturepath, public_price_ie, defaultwh, pos1_wh, pos1_taxcode,
                           pos1_price_ie, pos1_pricetype, pos1_sumdetail, defaultposcomport,
                           defaulttax, defaultposmenuid) values
 (1, N'pictures/', N'I', 1, 2, N'V7', N'I', 1, N'Y', N'COM1', N'V7', 20),
 (2, N'pictures/', N'E', 1, 1, N'V7', N'E', 1, N'y', null, N'V7', null);

insert into softwareconfig (id, name, value) values
 (1, N'version', N'2569.12'),
 (2, N'vatrate', N'7'),
 (3, N'currency', N'บาท');

-- Users: 1 administrator (English), 3 sales manager, 5 accountant, 7 sales
-- clerk working in Thai, 8 English-speaking manager, 9 no language set.
insert into username (id, code, fullname, languageno, editsaleprice, approve_quo, approve_so,
                      approve_iv, approve_po, approvetranwh, approvetranbranch, email, password,
                      discount, salesman, active) values
 (1, N'ADMIN', N'System Administrator', 0, N'Y', N'Y', N'Y', N'Y', N'Y', N'Y', N'Y',
  N'admin@siamminimart.co.th', N'admin2569', 100, null, N'Y'),
 (3, N'SOMCHAI', N'สมชาย ใจดี', 1, N'Y', N'Y', N'Y', N'N', N'N', N'Y', N'N',
  N'somchai@siamminimart.co.th', N'somchai99', 15, 1, N'Y'),
 (5, N'MALEE', N'มาลี ศรีสุข', 1, N'N', N'N', N'N', N'Y', N'Y', N'N', N'Y',
  N'malee@siamminimart.co.th', N'malee1234', 5, null, N'Y'),
 (7, N'WANNA', N'วรรณา รักงาน', 1, N'y', N'N', N'N', N'N', N'N', N'N', N'N',
  N'wanna@siamminimart.co.th', N'wanna555', 3, 2, N'Y'),
 (8, N'JOHN', N'John Smith', 2, N'Y', N'Y', N'Y', N'Y', N'N', N'N', N'N',
  N'john.smith@siamminimart.co.th', N'john2026', 10, 3, N'Y'),
 (9, N'NIDA', N'นิดา พรหมมา', null, N'N', N'N', N'N', N'N', N'N', N'N', N'N',
  null, N'nida0000', 0, null, N'N');

insert into menuright (username, menu, access_r, add_r, modify_r, delete_r) values
 (1, 10, N'Y', N'Y', N'Y', N'Y'), (1, 12, N'Y', N'Y', N'Y', N'Y'), (1, 13, N'Y', N'Y', N'Y', N'Y'),
 (1, 20, N'Y', N'Y', N'Y', N'Y'), (1, 40, N'Y', N'Y', N'Y', N'Y'), (1, 90, N'Y', N'Y', N'Y', N'Y'),
 (3, 10, N'Y', N'Y', N'Y', N'Y'), (3, 12, N'Y', N'Y', N'Y', N'Y'), (3, 13, N'Y', N'N', N'N', N'N'),
 (5, 13, N'Y', N'Y', N'Y', N'N'), (5, 14, N'Y', N'Y', N'Y', N'N'), (5, 40, N'Y', N'Y', N'N', N'N'),
 (7, 10, N'Y', N'Y', N'N', N'N'), (7, 12, N'Y', N'Y', N'Y', N'N'), (7, 20, N'Y', N'y', N'N', N'N'),
 (8, 12, N'Y', N'N', N'N', N'N');

-- Guarded actions: 101 sale below cost, 201 discount above the user's limit,
-- 202 sale over the credit limit, 301 cancelling a POS bill.
insert into authorizelist (id, username, actionlisting, usepassdefault, password) values
 (1, 3, 202, N'Y', N'credit202'),
 (2, 5, 202, N'N', N'unused-own-password'),
 (3, 1, 202, N'y', N'admin-action-202'),
 (4, 3, 201, N'N', null),
 (5, 8, 201, N'Y', N'disc201'),
 (6, 1, 301, N'Y', N'void301'),
 (7, 5, 101, N'N', null);

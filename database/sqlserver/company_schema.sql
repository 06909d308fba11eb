-- Company database (one per company, e.g. shop01) for SQL Server:
-- configuration, document series, products, stock, customers, receivables,
-- sales orders, report layouts and the approval endpoints, with the
-- procedures and functions the library calls. Collation Thai_CI_AS.

create table config (
    id              int           not null primary key,
    branchcode      nvarchar(10)  not null,
    branchname      nvarchar(200) null,
    runyear         int           not null,
    salelockcredit  nvarchar(1)   null,
    searchproductno int           null,
    displayfraction nvarchar(1)   null
);

-- One row per accounting year; period n runs from startN to stopN (both
-- days included) and lockN = 'Y' closes it.
create table accountperiod (
    accountyear int not null primary key,
    start1 datetime2(3) null, stop1 datetime2(3) null, lock1 nvarchar(1) null,
    start2 datetime2(3) null, stop2 datetime2(3) null, lock2 nvarchar(1) null,
    start3 datetime2(3) null, stop3 datetime2(3) null, lock3 nvarchar(1) null,
    start4 datetime2(3) null, stop4 datetime2(3) null, lock4 nvarchar(1) null,
    start5 datetime2(3) null, stop5 datetime2(3) null, lock5 nvarchar(1) null,
    start6 datetime2(3) null, stop6 datetime2(3) null, lock6 nvarchar(1) null,
    start7 datetime2(3) null, stop7 datetime2(3) null, lock7 nvarchar(1) null,
    start8 datetime2(3) null, stop8 datetime2(3) null, lock8 nvarchar(1) null,
    start9 datetime2(3) null, stop9 datetime2(3) null, lock9 nvarchar(1) null,
    start10 datetime2(3) null, stop10 datetime2(3) null, lock10 nvarchar(1) null,
    start11 datetime2(3) null, stop11 datetime2(3) null, lock11 nvarchar(1) null,
    start12 datetime2(3) null, stop12 datetime2(3) null, lock12 nvarchar(1) null,
    remark      nvarchar(200) null
);

create table tranjrxtoaccess (
    id       int          not null primary key,
    trandate datetime2(3) not null,
    status   nvarchar(1)  null
);

-- Document number series: the next number is prefix followed by lastno + 1,
-- zero-padded so that the whole number is documentlength characters long.
create table documentno (
    id             int           not null primary key,
    code           nvarchar(20)  not null,
    docyear        int           not null,
    description    nvarchar(200) null,
    prefix         nvarchar(20)  not null default N'',
    lastno         int           not null default 0,
    documentlength int           not null,
    autorun        nvarchar(1)   null,
    doctype        nvarchar(10)  null,
    unique (code, docyear)
);

create table docnoconvert (
    id         int          not null primary key,
    code       nvarchar(20) not null,
    docyear    int          not null,
    documentno int          not null references documentno (id),
    unique (code, docyear)
);

create table tax (
    id          int           not null primary key,
    code        nvarchar(10)  not null,
    description nvarchar(100) null,
    rate        numeric(9, 4) not null
);

create table misc (
    id          int           not null primary key,
    groupcode   nvarchar(20)  not null,
    code        nvarchar(20)  not null,
    description nvarchar(200) null
);

create table warehouse (
    id   int           not null primary key,
    code nvarchar(10)  not null,
    name nvarchar(200) null
);

create table salesman (
    id      int           not null primary key,
    code    nvarchar(10)  not null,
    name    nvarchar(100) null,
    surname nvarchar(100) null
);

create table product (
    id       int           not null primary key,
    code     nvarchar(30)  not null unique,
    thainame nvarchar(200) null,
    engname  nvarchar(200) null,
    negative nvarchar(1)   null,
    delflag  nvarchar(1)   not null default N'N',
    active   nvarchar(1)   null
);

create table productunits (
    id             int            not null primary key,
    product        int            not null references product (id),
    unitname       nvarchar(50)   null,
    fraction       numeric(18, 4) not null default 1,
    stockunitflag  nvarchar(1)    null,
    barcode        nvarchar(30)   null,
    volumnfraction numeric(18, 4) null
);

create table productprice (
    id           int            not null primary key,
    product      int            not null references product (id),
    productunits int            not null references productunits (id),
    pricetype    int            not null,
    price        numeric(18, 4) not null,
    unique (productunits, pricetype)
);

create table promotion_dt (
    id           int            not null primary key,
    product      int            not null,
    productunits int            not null,
    pricetype    int            not null,
    customer     int            not null default 0,
    startdate    datetime2(3)   not null,
    stopdate     datetime2(3)   not null,
    price        numeric(18, 4) null,
    discpercent  numeric(9, 2)  null
);

create table productonhand (
    branchcode   nvarchar(10)   not null,
    warehouse    int            not null,
    product      int            not null,
    productunits int            not null,
    balanceyear  int            not null,
    periodno     int            not null,
    quantity     numeric(18, 4) not null default 0,
    primary key (branchcode, warehouse, productunits, balanceyear, periodno)
);

create table customer (
    id          int            not null primary key,
    code        nvarchar(20)   not null unique,
    name        nvarchar(200)  null,
    address1    nvarchar(200)  null,
    address2    nvarchar(200)  null,
    address3    nvarchar(200)  null,
    zipcode     nvarchar(10)   null,
    phoneno     nvarchar(50)   null,
    faxno       nvarchar(50)   null,
    province    int            null,
    zone        int            null,
    creditlimit numeric(18, 2) null,
    pricelevel  int            null,
    delflag     nvarchar(1)    not null default N'N'
);

create table customerbalance (
    branchcode  nvarchar(10)   not null,
    customer    int            not null,
    balancedate date           not null,
    balance     numeric(18, 2) not null default 0,
    chqdue      numeric(18, 2) not null default 0,
    chqwait     numeric(18, 2) not null default 0,
    chqrtd      numeric(18, 2) not null default 0,
    primary key (branchcode, customer, balancedate)
);

create table ivhd (
    id         int            not null primary key,
    ivno       nvarchar(20)   not null,
    ivdate     datetime2(3)   not null,
    ivtype     nvarchar(1)    not null default N'C',
    customer   int            not null,
    total      numeric(18, 2) not null default 0,
    rcptamount numeric(18, 2) not null default 0,
    delflag    nvarchar(1)    not null default N'N'
);

create table ccnhd (
    id         int            not null primary key,
    cnno       nvarchar(20)   not null,
    cndate     datetime2(3)   not null,
    customer   int            not null,
    total      numeric(18, 2) not null default 0,
    rcptamount numeric(18, 2) not null default 0,
    delflag    nvarchar(1)    not null default N'N'
);

create table cdnhd (
    id         int            not null primary key,
    dnno       nvarchar(20)   not null,
    dndate     datetime2(3)   not null,
    customer   int            not null,
    total      numeric(18, 2) not null default 0,
    rcptamount numeric(18, 2) not null default 0,
    delflag    nvarchar(1)    not null default N'N'
);

create table sohd (
    id          int            not null primary key,
    sono        nvarchar(20)   not null unique,
    sodate      datetime2(3)   not null,
    salesman    int            null,
    customer    int            not null,
    reference   nvarchar(50)   null,
    duedays     int            null,
    shipdate    datetime2(3)   null,
    remark      nvarchar(250)  null,
    subtotal    numeric(18, 2) null,
    discname1   nvarchar(50)   null,
    discrate1   numeric(9, 2)  null,
    discamt1    numeric(18, 2) null,
    discname2   nvarchar(50)   null,
    discrate2   numeric(9, 2)  null,
    discamt2    numeric(18, 2) null,
    discname3   nvarchar(50)   null,
    discrate3   numeric(9, 2)  null,
    discamt3    numeric(18, 2) null,
    taxrate     numeric(9, 2)  null,
    taxtotal    numeric(18, 2) null,
    total       numeric(18, 2) null,
    approved    nvarchar(1)    not null default N'N',
    approveuser int            null,
    delflag     nvarchar(1)    not null default N'N'
);

create table sodt (
    id           int            not null primary key,
    sohd         int            not null references sohd (id),
    sorecno      int            not null,
    product      int            not null,
    productunits int            not null,
    warehouse    int            null,
    quantity     numeric(18, 4) not null,
    price        numeric(18, 4) not null,
    discount     numeric(9, 2)  null,
    discountamt  numeric(18, 2) null,
    total        numeric(18, 2) not null,
    taxrate      numeric(9, 2)  null,
    memoline     nvarchar(250)  null,
    unique (sohd, sorecno)
);

create table systemform (
    id               int           not null primary key,
    formcode         nvarchar(50)  not null,
    formdesc         nvarchar(200) null,
    frfname          nvarchar(250) null,
    showprintpreview nvarchar(1)   null,
    formorderno      int           null
);

create table ftpconfig (
    id          int           not null primary key,
    ftptype     nvarchar(30)  not null unique,
    ftphost     nvarchar(200) null,
    ftpuser     nvarchar(100) null,
    ftppassword nvarchar(100) null,
    ftpport     int           null
);

create table useractivitylog (
    id             bigint identity(1, 1) not null primary key,
    logtime        datetime2(3)  not null default sysdatetime(),
    branchcode     nvarchar(10)  null,
    userid         int           null,
    menuid         int           null,
    functionlistid int           null,
    documentid     int           null,
    remark         nvarchar(500) null,
    computerip     nvarchar(50)  null
);
go

-- Appends one entry to the activity log; the procedure's value is its id.
create procedure useraddlog
    @getbranchcode     nvarchar(10),
    @getuserid         int,
    @getmenuid         int,
    @getfunctionlistid int,
    @getdocumentid     int,
    @getremark         nvarchar(500),
    @getcomputerip     nvarchar(50)
as
begin
    set nocount on;
    insert into useractivitylog (branchcode, userid, menuid, functionlistid, documentid, remark, computerip)
    values (@getbranchcode, @getuserid, @getmenuid, @getfunctionlistid, @getdocumentid, @getremark, @getcomputerip);
    return cast(scope_identity() as int);
end
go

-- The series that numbers a document code in a year: through docnoconvert
-- when the code is numbered by another series, else its own.
create function documentseries (@getdoccode nvarchar(20), @getdocyear int)
returns int
as
begin
    return coalesce(
        (select v.documentno from docnoconvert v where v.code = @getdoccode and v.docyear = @getdocyear),
        (select d.id from documentno d where d.code = @getdoccode and d.docyear = @getdocyear));
end
go

-- prefix + the running number zero-padded so the whole is documentlength long.
create function formatdocumentno (@prefix nvarchar(20), @number int, @documentlength int)
returns nvarchar(40)
as
begin
    declare @digits int = @documentlength - len(@prefix);
    declare @text nvarchar(20) = cast(@number as nvarchar(20));
    if @digits < len(@text)
        set @digits = len(@text);
    return @prefix + replicate(N'0', @digits - len(@text)) + @text;
end
go

-- The number the next document of the code and year will get. A SQL Server
-- function may not change data, so this one only reads the series: call it
-- schema-qualified (select dbo.newdocumentno(...) newdocno) to show the next
-- number, and issuedocumentno to take it.
create function newdocumentno (@getdoccode nvarchar(20), @getdocyear int)
returns nvarchar(40)
as
begin
    return (select dbo.formatdocumentno(d.prefix, d.lastno + 1, d.documentlength)
              from documentno d
             where d.id = dbo.documentseries(@getdoccode, @getdocyear));
end
go

-- Issues the next number of the series and advances it in one statement, so
-- concurrent sessions get distinct numbers. An unknown code raises an error.
create procedure issuedocumentno
    @getdoccode nvarchar(20),
    @getdocyear int,
    @newdocno   nvarchar(40) output
as
begin
    set nocount on;
    declare @issued table (prefix nvarchar(20), lastno int, documentlength int);
    update documentno
       set lastno = lastno + 1
    output inserted.prefix, inserted.lastno, inserted.documentlength into @issued
     where id = dbo.documentseries(@getdoccode, @getdocyear);
    if not exists (select 1 from @issued)
    begin
        raiserror(N'no document number series for %s in %d', 16, 1, @getdoccode, @getdocyear);
        return;
    end;
    select @newdocno = dbo.formatdocumentno(prefix, lastno, documentlength) from @issued;
end
go

-- Adds a quantity (in stock units) to the month of getonhanddate.
create procedure update_productonhand
    @getbranchcode   nvarchar(10),
    @getproductunits int,
    @getwarehouse    int,
    @getonhanddate   datetime2(3),
    @getquantity     float
as
begin
    set nocount on;
    set xact_abort on; -- a failed statement rolls the whole call back
    declare @product int = (select u.product from productunits u where u.id = @getproductunits);
    if @product is null
    begin
        raiserror(N'product unit %d does not exist', 16, 1, @getproductunits);
        return;
    end;
    declare @year int = year(@getonhanddate), @month int = month(@getonhanddate);
    begin transaction;
    update productonhand with (updlock, serializable)
       set quantity = quantity + @getquantity
     where branchcode = @getbranchcode and warehouse = @getwarehouse and productunits = @getproductunits
       and balanceyear = @year and periodno = @month;
    if @@rowcount = 0
        insert into productonhand (branchcode, warehouse, product, productunits, balanceyear, periodno, quantity)
        values (@getbranchcode, @getwarehouse, @product, @getproductunits, @year, @month, @getquantity);
    commit transaction;
end
go

-- Adds the four amounts to the customer's totals for the branch and day.
create procedure update_customerbalance
    @getbranchcode  nvarchar(10),
    @getcustomer    int,
    @getbalancedate datetime2(3),
    @getbalance     float,
    @getchqdue      float,
    @getchqwait     float,
    @getchqrtd      float
as
begin
    set nocount on;
    set xact_abort on;
    declare @day date = cast(@getbalancedate as date);
    begin transaction;
    update customerbalance with (updlock, serializable)
       set balance = balance + @getbalance, chqdue = chqdue + @getchqdue,
           chqwait = chqwait + @getchqwait, chqrtd = chqrtd + @getchqrtd
     where branchcode = @getbranchcode and customer = @getcustomer and balancedate = @day;
    if @@rowcount = 0
        insert into customerbalance (branchcode, customer, balancedate, balance, chqdue, chqwait, chqrtd)
        values (@getbranchcode, @getcustomer, @day, @getbalance, @getchqdue, @getchqwait, @getchqrtd);
    commit transaction;
end
go

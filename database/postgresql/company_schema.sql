-- Company database (one per company, e.g. shop01): configuration, document
-- series, products, stock, customers, receivables, sales orders, report
-- layouts and the approval endpoints, with the functions the library calls.
-- Names are unquoted, so PostgreSQL stores them in lower case.

create table config (
    id              integer primary key,
    branchcode      varchar(10) not null,
    branchname      varchar(200),
    runyear         integer     not null,
    salelockcredit  varchar(1),
    searchproductno integer,
    displayfraction varchar(1)
);

-- One row per accounting year; period n runs from startN to stopN (both
-- days included) and lockN = 'Y' closes it.
create table accountperiod (
    accountyear integer primary key,
    start1 timestamp, stop1 timestamp, lock1 varchar(1),
    start2 timestamp, stop2 timestamp, lock2 varchar(1),
    start3 timestamp, stop3 timestamp, lock3 varchar(1),
    start4 timestamp, stop4 timestamp, lock4 varchar(1),
    start5 timestamp, stop5 timestamp, lock5 varchar(1),
    start6 timestamp, stop6 timestamp, lock6 varchar(1),
    start7 timestamp, stop7 timestamp, lock7 varchar(1),
    start8 timestamp, stop8 timestamp, lock8 varchar(1),
    start9 timestamp, stop9 timestamp, lock9 varchar(1),
    start10 timestamp, stop10 timestamp, lock10 varchar(1),
    start11 timestamp, stop11 timestamp, lock11 varchar(1),
    start12 timestamp, stop12 timestamp, lock12 varchar(1),
    remark      varchar(200)
);

create table tranjrxtoaccess (
    id       integer primary key,
    trandate timestamp not null,
    status   varchar(1)
);

-- Document number series: the next number is prefix followed by lastno + 1,
-- zero-padded so that the whole number is documentlength characters long.
create table documentno (
    id             integer primary key,
    code           varchar(20) not null,
    docyear        integer     not null,
    description    varchar(200),
    prefix         varchar(20) not null default '',
    lastno         integer     not null default 0,
    documentlength integer     not null,
    autorun        varchar(1),
    doctype        varchar(10),
    unique (code, docyear)
);

-- Document codes numbered by another code's series.
create table docnoconvert (
    id         integer primary key,
    code       varchar(20) not null,
    docyear    integer     not null,
    documentno integer     not null references documentno (id),
    unique (code, docyear)
);

create table tax (
    id          integer primary key,
    code        varchar(10) not null,
    description varchar(100),
    rate        numeric(9, 4) not null
);

create table misc (
    id          integer primary key,
    groupcode   varchar(20) not null,
    code        varchar(20) not null,
    description varchar(200)
);

create table warehouse (
    id   integer primary key,
    code varchar(10) not null,
    name varchar(200)
);

create table salesman (
    id      integer primary key,
    code    varchar(10) not null,
    name    varchar(100),
    surname varchar(100)
);

create table product (
    id       integer primary key,
    code     varchar(30) not null unique,
    thainame varchar(200),
    engname  varchar(200),
    negative varchar(1),
    delflag  varchar(1) not null default 'N',
    active   varchar(1)
);

-- A quantity in a unit times its fraction is the quantity in stock units.
create table productunits (
    id             integer primary key,
    product        integer not null references product (id),
    unitname       varchar(50),
    fraction       numeric(18, 4) not null default 1,
    stockunitflag  varchar(1),
    barcode        varchar(30),
    volumnfraction numeric(18, 4)
);

create table productprice (
    id           integer primary key,
    product      integer not null references product (id),
    productunits integer not null references productunits (id),
    pricetype    integer not null,
    price        numeric(18, 4) not null,
    unique (productunits, pricetype)
);

-- customer 0 is a promotion for every customer; the highest id wins.
create table promotion_dt (
    id           integer primary key,
    product      integer not null,
    productunits integer not null,
    pricetype    integer not null,
    customer     integer not null default 0,
    startdate    timestamp not null,
    stopdate     timestamp not null,
    price        numeric(18, 4),
    discpercent  numeric(9, 2)
);

-- Stock movements summed per branch, warehouse, product unit and month.
create table productonhand (
    branchcode   varchar(10) not null,
    warehouse    integer     not null,
    product      integer     not null,
    productunits integer     not null,
    balanceyear  integer     not null,
    periodno     integer     not null,
    quantity     numeric(18, 4) not null default 0,
    primary key (branchcode, warehouse, productunits, balanceyear, periodno)
);

create table customer (
    id          integer primary key,
    code        varchar(20) not null unique,
    name        varchar(200),
    address1    varchar(200),
    address2    varchar(200),
    address3    varchar(200),
    zipcode     varchar(10),
    phoneno     varchar(50),
    faxno       varchar(50),
    province    integer,
    zone        integer,
    creditlimit numeric(18, 2),
    pricelevel  integer,
    delflag     varchar(1) not null default 'N'
);

-- Running totals per customer, branch and day, kept by update_customerbalance.
create table customerbalance (
    branchcode  varchar(10) not null,
    customer    integer     not null,
    balancedate date        not null,
    balance     numeric(18, 2) not null default 0,
    chqdue      numeric(18, 2) not null default 0,
    chqwait     numeric(18, 2) not null default 0,
    chqrtd      numeric(18, 2) not null default 0,
    primary key (branchcode, customer, balancedate)
);

-- Receivables: invoices, credit notes and debit notes.
create table ivhd (
    id         integer primary key,
    ivno       varchar(20) not null,
    ivdate     timestamp   not null,
    ivtype     varchar(1)  not null default 'C',
    customer   integer     not null,
    total      numeric(18, 2) not null default 0,
    rcptamount numeric(18, 2) not null default 0,
    delflag    varchar(1)  not null default 'N'
);

create table ccnhd (
    id         integer primary key,
    cnno       varchar(20) not null,
    cndate     timestamp   not null,
    customer   integer     not null,
    total      numeric(18, 2) not null default 0,
    rcptamount numeric(18, 2) not null default 0,
    delflag    varchar(1)  not null default 'N'
);

create table cdnhd (
    id         integer primary key,
    dnno       varchar(20) not null,
    dndate     timestamp   not null,
    customer   integer     not null,
    total      numeric(18, 2) not null default 0,
    rcptamount numeric(18, 2) not null default 0,
    delflag    varchar(1)  not null default 'N'
);

-- Sales orders. total = subtotal - discamt1..3 + taxtotal.
create table sohd (
    id          integer primary key,
    sono        varchar(20) not null unique,
    sodate      timestamp   not null,
    salesman    integer,
    customer    integer     not null,
    reference   varchar(50),
    duedays     integer,
    shipdate    timestamp,
    remark      varchar(250),
    subtotal    numeric(18, 2),
    discname1   varchar(50),
    discrate1   numeric(9, 2),
    discamt1    numeric(18, 2),
    discname2   varchar(50),
    discrate2   numeric(9, 2),
    discamt2    numeric(18, 2),
    discname3   varchar(50),
    discrate3   numeric(9, 2),
    discamt3    numeric(18, 2),
    taxrate     numeric(9, 2),
    taxtotal    numeric(18, 2),
    total       numeric(18, 2),
    approved    varchar(1) not null default 'N',
    approveuser integer,
    delflag     varchar(1) not null default 'N'
);

-- total = quantity * price - discountamt; discount is the line's percentage.
create table sodt (
    id           integer primary key,
    sohd         integer not null references sohd (id),
    sorecno      integer not null,
    product      integer not null,
    productunits integer not null,
    warehouse    integer,
    quantity     numeric(18, 4) not null,
    price        numeric(18, 4) not null,
    discount     numeric(9, 2),
    discountamt  numeric(18, 2),
    total        numeric(18, 2) not null,
    taxrate      numeric(9, 2),
    memoline     varchar(250),
    unique (sohd, sorecno)
);

-- Report layouts: formcode is the form code followed by ".fr3", frfname the
-- layout file relative to the program folder.
create table systemform (
    id               integer primary key,
    formcode         varchar(50) not null,
    formdesc         varchar(200),
    frfname          varchar(250),
    showprintpreview varchar(1),
    formorderno      integer
);

create table ftpconfig (
    id          integer primary key,
    ftptype     varchar(30) not null unique,
    ftphost     varchar(200),
    ftpuser     varchar(100),
    ftppassword varchar(100),
    ftpport     integer
);

-- The user activity log written by useraddlog.
create table useractivitylog (
    id             bigint generated always as identity primary key,
    logtime        timestamp   not null default localtimestamp,
    branchcode     varchar(10),
    userid         integer,
    menuid         integer,
    functionlistid integer,
    documentid     integer,
    remark         varchar(500),
    computerip     varchar(50)
);

create function useraddlog(
    getbranchcode varchar, getuserid integer, getmenuid integer,
    getfunctionlistid integer, getdocumentid integer, getremark varchar,
    getcomputerip varchar)
returns integer language sql as $$
    insert into useractivitylog
        (branchcode, userid, menuid, functionlistid, documentid, remark, computerip)
    values (getbranchcode, getuserid, getmenuid, getfunctionlistid, getdocumentid,
            getremark, getcomputerip)
    returning id::integer;
$$;

-- Issues the next number of the series of a document code and year (through
-- docnoconvert when the code is numbered by another series). The update takes
-- the series row's lock, so concurrent sessions get distinct numbers.
create function newdocumentno(getdoccode varchar, getdocyear integer)
returns varchar language plpgsql as $$
declare
    series  integer;
    nextno  varchar;
begin
    select v.documentno into series
      from docnoconvert v where v.code = getdoccode and v.docyear = getdocyear;
    if series is null then
        select d.id into series
          from documentno d where d.code = getdoccode and d.docyear = getdocyear;
    end if;
    if series is null then
        raise exception 'no document number series for % in %', getdoccode, getdocyear
            using errcode = 'no_data_found';
    end if;
    update documentno d
       set lastno = d.lastno + 1
     where d.id = series
    returning d.prefix || lpad(d.lastno::text,
                               greatest(d.documentlength - length(d.prefix), length(d.lastno::text)),
                               '0')
      into nextno;
    return nextno;
end
$$;

-- Raises when an amount is NaN or infinite: numeric keeps a NaN, and every
-- later addition to that total would be NaN too.
create function require_finite(amount double precision, argument text)
returns void language plpgsql immutable as $$
begin
    -- NaN sorts above every number, Infinity included.
    if not (amount > '-Infinity'::double precision and amount < 'Infinity'::double precision) then
        raise exception '% is not a finite number: %', argument, amount
            using errcode = 'invalid_parameter_value';
    end if;
end
$$;

-- Adds a quantity (in stock units) to the month of getonhanddate.
create function update_productonhand(
    getbranchcode varchar, getproductunits integer, getwarehouse integer,
    getonhanddate timestamp, getquantity double precision)
returns void language plpgsql as $$
declare
    unitproduct integer;
begin
    perform require_finite(getquantity, 'getquantity');
    select u.product into unitproduct from productunits u where u.id = getproductunits;
    if unitproduct is null then
        raise exception 'product unit % does not exist', getproductunits
            using errcode = 'foreign_key_violation';
    end if;
    insert into productonhand as o
        (branchcode, warehouse, product, productunits, balanceyear, periodno, quantity)
    values (getbranchcode, getwarehouse, unitproduct, getproductunits,
            extract(year from getonhanddate)::integer,
            extract(month from getonhanddate)::integer, getquantity)
    on conflict (branchcode, warehouse, productunits, balanceyear, periodno)
    do update set quantity = o.quantity + excluded.quantity;
end
$$;

-- Adds the four amounts to the customer's totals for the branch and day.
create function update_customerbalance(
    getbranchcode varchar, getcustomer integer, getbalancedate timestamp,
    getbalance double precision, getchqdue double precision,
    getchqwait double precision, getchqrtd double precision)
returns void language plpgsql as $$
begin
    perform require_finite(getbalance, 'getbalance');
    perform require_finite(getchqdue, 'getchqdue');
    perform require_finite(getchqwait, 'getchqwait');
    perform require_finite(getchqrtd, 'getchqrtd');
    insert into customerbalance as b
        (branchcode, customer, balancedate, balance, chqdue, chqwait, chqrtd)
    values (getbranchcode, getcustomer, getbalancedate::date,
            getbalance, getchqdue, getchqwait, getchqrtd)
    on conflict (branchcode, customer, balancedate)
    do update set balance = b.balance + excluded.balance,
                  chqdue  = b.chqdue  + excluded.chqdue,
                  chqwait = b.chqwait + excluded.chqwait,
                  chqrtd  = b.chqrtd  + excluded.chqrtd;
end
$$;

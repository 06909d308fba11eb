-- Configuration database (jrx_config_mkp): companies, their databases, menus,
-- users, menu rights and the authorizers of guarded actions.
-- Names are unquoted, so PostgreSQL stores them in lower case and the mixed
-- spellings of the library's statements all reach them.

create table company (
    id           integer primary key,
    code         varchar(20)  not null,
    password     varchar(50),
    namethai     varchar(200),
    nameeng      varchar(200),
    shortname    varchar(50),
    address1     varchar(200),
    address2     varchar(200),
    address3     varchar(200),
    address4     varchar(200),
    province     varchar(100),
    zip          varchar(10),
    telephone    varchar(100),
    fax          varchar(100),
    email        varchar(200),
    logo         varchar(250),
    taxno        varchar(20),
    installdate  timestamp,
    runyear      integer,
    localserver  varchar(100)
);

-- databasename holds the company database's name in capitals: the start-up
-- looks it up upper-cased and PostgreSQL compares text with regard to case.
create table databaselist (
    id           integer primary key,
    databasename varchar(50)  not null unique,
    company      integer      not null references company (id),
    description  varchar(200),
    yearno       integer
);

create table menu (
    id           integer primary key,
    description  varchar(200),
    command      varchar(100),
    menuoption   varchar(100)
);

create table companyconfig (
    company           integer primary key references company (id),
    picturepath       varchar(250),
    public_price_ie   varchar(1),
    defaultwh         integer,
    pos1_wh           integer,
    pos1_taxcode      varchar(10),
    pos1_price_ie     varchar(1),
    pos1_pricetype    integer,
    pos1_sumdetail    varchar(1),
    defaultposcomport varchar(10),
    defaulttax        varchar(10),
    defaultposmenuid  integer
);

create table softwareconfig (
    id           integer primary key,
    name         varchar(100) not null,
    value        varchar(250)
);

create table username (
    id                integer primary key,
    code              varchar(20)  not null unique,
    fullname          varchar(200),
    languageno        integer,
    editsaleprice     varchar(1),
    approve_quo       varchar(1),
    approve_so        varchar(1),
    approve_iv        varchar(1),
    approve_po        varchar(1),
    approvetranwh     varchar(1),
    approvetranbranch varchar(1),
    email             varchar(200),
    password          varchar(255), -- the password or its crypt(3) hash
    discount          numeric(9, 2),
    salesman          integer,
    active            varchar(1)
);

-- What a user may do on a menu entry; read by MENUCAPTION.
create table menuright (
    username     integer not null references username (id),
    menu         integer not null references menu (id),
    access_r     varchar(1) not null default 'N',
    add_r        varchar(1) not null default 'N',
    modify_r     varchar(1) not null default 'N',
    delete_r     varchar(1) not null default 'N',
    primary key (username, menu)
);

-- Who may authorize which guarded action. With usepassdefault 'Y' the
-- authorizer types this row's password, otherwise the user's own password.
create table authorizelist (
    id             integer primary key,
    username       integer not null references username (id),
    actionlisting  integer not null,
    usepassdefault varchar(1),
    password       varchar(255), -- the password or its crypt(3) hash
    unique (username, actionlisting)
);

-- The user's code, rights on the menu entry and salesman. A user or a right
-- that does not exist yields NULL code and 'N' rights.
create function menucaption(
    getMenuid integer, getuserid integer,
    out putUSERCODE varchar, out putACCESS_R varchar, out putADD_R varchar,
    out putMODIFY_R varchar, out putDELETE_R varchar, out putSALESID integer)
language plpgsql stable as $$
begin
    select u.code, u.salesman into putusercode, putsalesid
      from username u where u.id = getuserid;
    select r.access_r, r.add_r, r.modify_r, r.delete_r
      into putaccess_r, putadd_r, putmodify_r, putdelete_r
      from menuright r where r.username = getuserid and r.menu = getmenuid;
    putaccess_r := coalesce(putaccess_r, 'N');
    putadd_r    := coalesce(putadd_r, 'N');
    putmodify_r := coalesce(putmodify_r, 'N');
    putdelete_r := coalesce(putdelete_r, 'N');
end
$$;

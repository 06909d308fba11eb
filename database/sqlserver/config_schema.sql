-- Configuration database (jrx_config_mkp) for SQL Server: companies, their
-- databases, menus, users, menu rights and the authorizers of guarded
-- actions. The database's collation (Thai_CI_AS) treats names and text
-- without regard to letter case. Text is nvarchar throughout.

create table company (
    id           int            not null primary key,
    code         nvarchar(20)   not null,
    password     nvarchar(50)   null,
    namethai     nvarchar(200)  null,
    nameeng      nvarchar(200)  null,
    shortname    nvarchar(50)   null,
    address1     nvarchar(200)  null,
    address2     nvarchar(200)  null,
    address3     nvarchar(200)  null,
    address4     nvarchar(200)  null,
    province     nvarchar(100)  null,
    zip          nvarchar(10)   null,
    telephone    nvarchar(100)  null,
    fax          nvarchar(100)  null,
    email        nvarchar(200)  null,
    logo         nvarchar(250)  null,
    taxno        nvarchar(20)   null,
    installdate  datetime2(3)   null,
    runyear      int            null,
    localserver  nvarchar(100)  null
);

create table databaselist (
    id           int            not null primary key,
    databasename nvarchar(50)   not null unique,
    company      int            not null references company (id),
    description  nvarchar(200)  null,
    yearno       int            null
);

create table menu (
    id           int            not null primary key,
    description  nvarchar(200)  null,
    command      nvarchar(100)  null,
    menuoption   nvarchar(100)  null
);

create table companyconfig (
    company           int           not null primary key references company (id),
    picturepath       nvarchar(250) null,
    public_price_ie   nvarchar(1)   null,
    defaultwh         int           null,
    pos1_wh           int           null,
    pos1_taxcode      nvarchar(10)  null,
    pos1_price_ie     nvarchar(1)   null,
    pos1_pricetype    int           null,
    pos1_sumdetail    nvarchar(1)   null,
    defaultposcomport nvarchar(10)  null,
    defaulttax        nvarchar(10)  null,
    defaultposmenuid  int           null
);

create table softwareconfig (
    id           int            not null primary key,
    name         nvarchar(100)  not null,
    value        nvarchar(250)  null
);

create table username (
    id                int           not null primary key,
    code              nvarchar(20)  not null unique,
    fullname          nvarchar(200) null,
    languageno        int           null,
    editsaleprice     nvarchar(1)   null,
    approve_quo       nvarchar(1)   null,
    approve_so        nvarchar(1)   null,
    approve_iv        nvarchar(1)   null,
    approve_po        nvarchar(1)   null,
    approvetranwh     nvarchar(1)   null,
    approvetranbranch nvarchar(1)   null,
    email             nvarchar(200) null,
    password          nvarchar(255) null, -- the password or its crypt(3) hash
    discount          numeric(9, 2) null,
    salesman          int           null,
    active            nvarchar(1)   null
);

-- What a user may do on a menu entry; read by MENUCAPTION.
create table menuright (
    username     int          not null references username (id),
    menu         int          not null references menu (id),
    access_r     nvarchar(1)  not null default N'N',
    add_r        nvarchar(1)  not null default N'N',
    modify_r     nvarchar(1)  not null default N'N',
    delete_r     nvarchar(1)  not null default N'N',
    primary key (username, menu)
);

-- Who may authorize which guarded action. With usepassdefault 'Y' the
-- authorizer types this row's password, otherwise the user's own password.
create table authorizelist (
    id             int           not null primary key,
    username       int           not null references username (id),
    actionlisting  int           not null,
    usepassdefault nvarchar(1)   null,
    password       nvarchar(255) null, -- the password or its crypt(3) hash
    unique (username, actionlisting)
);
go

-- The user's code, rights on the menu entry and salesman. A user or a right
-- that does not exist yields NULL code and 'N' rights.
create procedure MENUCAPTION
    @MENUID   int,
    @USERID   int,
    @USERCODE nvarchar(20) output,
    @ACCESS_R nvarchar(1)  output,
    @ADD_R    nvarchar(1)  output,
    @MODIFY_R nvarchar(1)  output,
    @DELETE_R nvarchar(1)  output,
    @SALESID  int          output
as
begin
    set nocount on;
    select @USERCODE = null, @SALESID = null,
           @ACCESS_R = null, @ADD_R = null, @MODIFY_R = null, @DELETE_R = null;
    select @USERCODE = u.code, @SALESID = u.salesman
      from username u where u.id = @USERID;
    select @ACCESS_R = r.access_r, @ADD_R = r.add_r, @MODIFY_R = r.modify_r, @DELETE_R = r.delete_r
      from menuright r where r.username = @USERID and r.menu = @MENUID;
    select @ACCESS_R = coalesce(@ACCESS_R, N'N'), @ADD_R = coalesce(@ADD_R, N'N'),
           @MODIFY_R = coalesce(@MODIFY_R, N'N'), @DELETE_R = coalesce(@DELETE_R, N'N');
end
go

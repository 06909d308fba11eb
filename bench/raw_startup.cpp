// The library's start-up reduced to what it asks of the server: the kind and
// server files, the configuration connection with its four start-up queries,
// and the company connection with its two. Takes the host's four arguments.
//
//   bench-raw-startup MENUID USERID DATABASE PARAMNO     (in the program folder)

#include "args.h"
#include "raw_pg.h"

#include <algorithm>
#include <fstream>
#include <string>

using jrx::bench::Args;
using jrx::bench::RawConnection;

namespace {

// A file that cannot be opened gives an empty string rather than an error. The line is returned as
// it stands, without trimming.
std::string firstLine(const char* file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// Works on its own copy. The bytes pass as unsigned char because the C case functions are
// undefined for negative values other than EOF.
std::string withCase(std::string text, int (*change)(int))
{
    std::transform(text.begin(), text.end(), text.begin(), [change](unsigned char c) { return char(change(c)); });
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    // The count includes the program name, so 4 means three arguments; the fourth is accepted but
    // not read.
    if (argc < 4)
        Args::fail("usage: bench-raw-startup MENUID USERID DATABASE [PARAMNO]");
    // Going through an integer turns "007" into "7", and text that does not start with a number
    // throws before any connection is made.
    const std::string userId = std::to_string(std::stoi(argv[2]));
    // Names in connection parameters are not folded by the server, so the case must be right here.
    const std::string database = withCase(argv[3], ::tolower);

    const std::string kind = firstLine("databasetype.dat");
    // Case is ignored, so "pgsql" passes too; a missing file gives an empty kind and ends the
    // program.
    if (withCase(kind, ::toupper) != "PGSQL")
        Args::fail("this reference program speaks to PostgreSQL only, not " + kind);
    const std::string server = firstLine("Server.Dat");

    RawConnection config(server, 5432, "jrx_config_mkp");
    // The list of databases is searched by the upper-case name while the connection uses the
    // lower-case one: "Demo" is looked up as "DEMO" and opened as "demo".
    const std::string name = withCase(database, ::toupper);
    // The results of these queries are freed at once; only the round trips and the server's work
    // count.
    config.exec(
        "select c.company, c.picturepath, c.public_price_ie, c.defaultwh,\n"
        "  c.pos1_wh, c.pos1_taxcode, c.pos1_price_ie, c.pos1_pricetype,\n"
        "  c.pos1_sumdetail, c.defaultposcomport,c.defaulttax,\n"
        "  c.defaultposmenuid,m.command,m.menuoption,\n"
        "  o.description, o.yearno,\n"
        "  p.id, p.code, p.password, p.namethai, p.nameeng, p.shortname,\n"
        "  p.address1, p.address2, p.address3, p.address4, p.province, p.zip,\n"
        "  p.telephone, p.fax, p.email, p.logo, p.taxno, p.installdate, p.runyear,\n"
        "  p.localserver, O.DatabaseName\n"
        "from companyconfig c\n"
        "inner join databaselist o on (o.company = c.company) \n"
        "inner join company p on (p.id = o.company)\n"
        "left outer join menu m on (m.id = c.defaultposmenuid)\n"
        "where (o.databasename = $1)",
        {name});
    config.exec(
        "select id,code, password, namethai, nameeng, shortname, \n"
        "  address1, address2, address3, address4, province, zip, \n"
        "  telephone, fax, email, logo, taxno, runyear\n"
        "from company\n"
        "where (id = (select distinct company from databaselist where databasename = $1))",
        {name});
    config.exec("select *\nfrom softwareconfig");
    config.exec("Select *\nFrom UserName\nWhere Id = $1", {userId});

    // A PostgreSQL connection is bound to one database, so the company data needs a second one.
    // The first stays open until main returns.
    RawConnection company(server, 5432, database);
    company.exec("select trandate \nfrom tranjrxtoaccess \nwhere status= 'Y' \norder by trandate desc \nlimit 1 ");
    company.exec("select * from config ");
    return 0;
}

#pragma once

#include <QString>

namespace jrx::printing {

// The parts of the request that asks the mail endpoint to mail the approver.
struct MailRequest {
    QString host; // where the endpoint lives, inserted as it is
    QString webType; // "type=so" (see approval_kind.h)
    QString docNo;
    QString mailFrom;
    QString dbName;
    int totalPages = 0;
    QString remark;
};

// "http://HOST/sendmail/send_email.php?type=..&docno=..&mailfrom=..&dbname=..
// &totalpages=..&remark=..". Every value is percent-encoded as UTF-8, all
// but ASCII letters, digits and "-._~", so blanks, "&", "=", "+" and Thai in
// a value reach the endpoint whole and never add or change another key.
QString mailRequestAddress(const MailRequest& request);

} // namespace jrx::printing

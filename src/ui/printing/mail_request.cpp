#include "ui/printing/mail_request.h"

#include <QUrl>

namespace jrx::printing {

namespace {

QString encoded(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace

QString mailRequestAddress(const MailRequest& request)
{
    return QStringLiteral("http://") + request.host + QStringLiteral("/sendmail/send_email.php?") + request.webType +
        QStringLiteral("&docno=") + encoded(request.docNo) + QStringLiteral("&mailfrom=") + encoded(request.mailFrom) +
        QStringLiteral("&dbname=") + encoded(request.dbName) + QStringLiteral("&totalpages=") +
        QString::number(request.totalPages) + QStringLiteral("&remark=") + encoded(request.remark);
}

} // namespace jrx::printing

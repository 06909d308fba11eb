#include "services/config/config_test_support.h"

#include "services/core/deployment_settings.h"
#include "services/db/connection.h"
#include "services/db/query.h"
#include "support/modal_driver.h"
#include "support/test_db.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace jrx::test {

namespace {

// chmod does not stop root, the immutable flag does.
void setImmutable(const QString& folder, bool on)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    int flags = 0;
    ASSERT_EQ(::ioctl(fd, FS_IOC_GETFLAGS, &flags), 0);
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    EXPECT_EQ(::ioctl(fd, FS_IOC_SETFLAGS, &flags), 0);
    ::close(fd);
}

} // namespace

WorkingFolder::WorkingFolder(const QString& name) : m_path(scratchDir(name)), m_previous(QDir::currentPath())
{
    write(QStringLiteral("databasetype.dat"), "PGSQL\n");
    write(QStringLiteral("Server.Dat"), serviceEnv("JRX_PG_SOCKET_DIR").toLocal8Bit() + "\n");
    qputenv("JRX_DB_USER", serviceEnv("JRX_DB_USER").toUtf8());
    qputenv("JRX_DB_PASSWORD", serviceEnv("JRX_DB_PASSWORD").toUtf8());
    QDir::setCurrent(m_path);
    jrx::core::reloadDeploymentSettings(m_path);
}

WorkingFolder::~WorkingFolder()
{
    if (m_immutable)
        setImmutable(m_path, false);
    QDir::setCurrent(m_previous);
}

QString WorkingFolder::filePath(const QString& name) const
{
    return QDir(m_path).filePath(name);
}

void WorkingFolder::write(const QString& name, const QByteArray& content) const
{
    QFile file(filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

QByteArray WorkingFolder::read(const QString& name) const
{
    QFile file(filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WorkingFolder::makeReadOnly()
{
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::ExeOwner);
    if (::geteuid() == 0) {
        setImmutable(m_path, true);
        m_immutable = true;
    }
}

BoxRecorder::BoxRecorder(QStringList answers) : m_boxes(std::make_shared<QList<Box>>()), m_timer(new QTimer(qApp))
{
    auto boxes = m_boxes;
    auto answered = std::make_shared<QPointer<QWidget>>();
    m_timer->setInterval(10);
    QObject::connect(m_timer, &QTimer::timeout, m_timer, [boxes, answered, answers]() mutable {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box == answered->data())
            return;
        *answered = box;
        boxes->append({box->windowTitle(), box->text(), buttonTexts(box)});
        if (!answers.isEmpty())
            clickButton(box, answers.takeFirst());
        else if (box->defaultButton())
            box->defaultButton()->click();
        else
            box->reject();
    });
    m_timer->start();
}

BoxRecorder::~BoxRecorder()
{
    delete m_timer;
}

QStringList BoxRecorder::texts() const
{
    QStringList result;
    for (const Box& box : *m_boxes)
        result << box.text;
    return result;
}

void execSql(const QString& database, const QString& statement)
{
    jrx::test::execSql(*jrx::test::openTestConnection(database), statement);
}

} // namespace jrx::test

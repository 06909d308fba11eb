#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class QTimer;
class QWidget;

namespace jrx::test {

// A scratch folder that is the working directory while the object lives, as
// the host's working folder is for the library. It holds the two
// files that point the library at the private PostgreSQL, and the deployment
// settings are read again with the test account.
class WorkingFolder {
public:
    explicit WorkingFolder(const QString& name);
    ~WorkingFolder();

    QString path() const { return m_path; }
    QString filePath(const QString& name) const;
    void write(const QString& name, const QByteArray& content) const;
    QByteArray read(const QString& name) const;

    // No one, root included, may create a file here until the folder goes.
    void makeReadOnly();

private:
    QString m_path;
    QString m_previous;
    bool m_immutable = false;
};

// Answers every modal message box shown while it lives, in order, and keeps
// what each one said. A box is answered by clicking the button captioned by
// the next entry of `answers` ("&" left out), or its default button once the
// answers are used up.
class BoxRecorder {
public:
    struct Box {
        QString title;
        QString text;
        QStringList buttons;
    };

    explicit BoxRecorder(QStringList answers = {});
    ~BoxRecorder();

    const QList<Box>& boxes() const { return *m_boxes; }
    QStringList texts() const;

private:
    std::shared_ptr<QList<Box>> m_boxes;
    QTimer* m_timer;
};

// Runs one statement on a database of the private server, outside the library.
void execSql(const QString& database, const QString& statement);

} // namespace jrx::test

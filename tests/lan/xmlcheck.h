#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

// xmllint --noout over document: empty when it is well-formed, else what xmllint said (or why it
// did not run).
inline QString xmllintComplaint(const QByteArray &document)
{
    QProcess lint;
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("-")});
    if (!lint.waitForStarted(5000))
        return QStringLiteral("xmllint did not start (apt install libxml2-utils)");
    lint.write(document);
    lint.closeWriteChannel();
    if (!lint.waitForFinished(10000))
        return QStringLiteral("xmllint did not finish");
    if (lint.exitStatus() != QProcess::NormalExit || lint.exitCode() != 0)
        return QString::fromUtf8(lint.readAllStandardError());
    return QString();
}

// The text of the first element <name ...>text</name> in document, entities left as they are;
// null when there is none.
inline QString elementText(const QString &document, const QString &open, const QString &name)
{
    const int start = document.indexOf(open);
    if (start < 0)
        return QString();
    const int from = start + open.size();
    const int end = document.indexOf(QStringLiteral("</%1>").arg(name), from);
    return end < 0 ? QString() : document.mid(from, end - from);
}

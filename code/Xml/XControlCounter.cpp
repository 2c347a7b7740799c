/*
 * Runs a parse that only counts: the static count opens the file and drives a local handler, whose
 * startElement stops the parse once the limit is passed.
 */
#include "XControlCounter.h"

#include "XControlHandler.h"

#include <QFile>
#include <QXmlInputSource>
#include <QXmlSimpleReader>

int XControlCounter::count(const QString& path, int limit, QString* reason)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (reason)
            *reason = file.errorString();
        return -1;
    }
    XControlCounter counter;
    counter.m_limit = limit;
    QXmlSimpleReader reader;
    QXmlInputSource source(&file);
    const bool parsed = XmlHandler::parse(reader, &source, &counter);
    // Tested before parsed, because a parse stopped at the limit is no error here. With a limit of
    // 2 the third control ends the parse and 3 is returned, leaving reason untouched.
    if (counter.isOverLimit())
        return counter.m_count;
    if (!parsed && reason)
        *reason = counter.getFailure();
    return parsed ? counter.m_count : -1;
}

bool XControlCounter::startDocument()
{
    XmlHandler::startDocument();
    m_count = 0;
    return true;
}

bool XControlCounter::startElement(const QString&, const QString& localName, const QString&, const QXmlAttributes&)
{
    if (!pushSection(localName))
        return false;
    if (localName == QLatin1String(XControlHandler::ElementControl)
        && getSection(1) == QLatin1String(XControlHandler::ElementControls)) {
        ++m_count;
        if (m_count > m_limit)
            return refuse(QStringLiteral("the design holds more than %1 controls").arg(m_limit));
    }
    return true;
}

/*
 * Drives a SAX parse and keeps the state its readers share: the stack of open element names, the
 * block flag and the reason for a stop. In the base callbacks a start tag pushes a name and an end
 * tag pops one. When a check here refuses the document, the stored reason comes back through
 * errorString as the exception's message, and fatalError adds the position to it.
 */
#include "XmlHandler.h"

#include <QDebug>
#include <QStringList>
#include <QXmlSimpleReader>

bool XmlHandler::parse(QXmlSimpleReader& reader, QXmlInputSource* source, QXmlDefaultHandler* handler)
{
    reader.setContentHandler(handler);
    reader.setErrorHandler(handler);
    // The lexical handler hears of a document type before its internal subset is read.
    reader.setLexicalHandler(handler);
    return reader.parse(source);
}

bool XmlHandler::startDocument()
{
    // A stopped parse leaves its open elements unpopped, so the level must start again at 0. Old
    // names may stay in m_sections, since getSection reads only below the level.
    m_bBlock = false;
    m_sectionLevel = 0;
    m_refusal.clear();
    m_failure.clear();
    return true;
}

bool XmlHandler::endDocument() { return true; }

bool XmlHandler::startElement(const QString&, const QString& localName, const QString&, const QXmlAttributes&)
{
    return pushSection(localName);
}

bool XmlHandler::endElement(const QString&, const QString&, const QString&)
{
    popSection();
    m_bBlock = false;
    return true;
}

bool XmlHandler::characters(const QString&) { return true; }

bool XmlHandler::processingInstruction(const QString&, const QString&) { return true; }

bool XmlHandler::fatalError(const QXmlParseException& exception)
{
    logFatalError(exception);
    return false;
}

void XmlHandler::logFatalError(const QXmlParseException& exception)
{
    m_failure = tr("line %1, column %2: %3")
                    .arg(exception.lineNumber())
                    .arg(exception.columnNumber())
                    .arg(exception.message());
    qWarning() << "Fatal error on line" << exception.lineNumber() << ", column" << exception.columnNumber() << ":"
               << exception.message();
}

bool XmlHandler::startDTD(const QString&, const QString&, const QString&)
{
    return refuse(tr("the document declares a document type, which a design file never does"));
}

bool XmlHandler::refuse(const QString& reason)
{
    // A later refusal does not replace the first reason, the one that stopped the parse.
    if (m_refusal.isEmpty())
        m_refusal = reason;
    return false;
}

bool XmlHandler::pushSection(const QString& name)
{
    if (m_sectionLevel >= 0 && m_sectionLevel < kSectionDepth)
        m_sections[m_sectionLevel] = name;
    // Counted even when the name was not recorded, so that each pop still matches its push. The
    // 64th open element passes, the 65th is refused.
    ++m_sectionLevel;
    if (m_sectionLevel > kMaxDepth)
        return refuse(tr("the document is nested deeper than %1 levels").arg(kMaxDepth));
    return true;
}

void XmlHandler::popSection() { --m_sectionLevel; }

QString XmlHandler::getSection(int fromTop) const
{
    // With 14 elements open, fromTop 0 gives index 13, past the 12 recorded names, so the answer
    // is empty; fromTop 2 gives index 11, the last recorded one.
    const int index = m_sectionLevel - 1 - fromTop;
    if (fromTop < 0 || index < 0 || index >= kSectionDepth)
        return QString();
    return m_sections[index];
}

QString XmlHandler::getAttribute(const QString& name, const QXmlAttributes& atts)
{
    for (int i = 0; i < atts.count(); ++i) {
        if (atts.localName(i) == name)
            return atts.value(i);
    }
    return QString();
}

void XmlHandler::traceSection(const QString& key, const QString& value) const
{
    QStringList open;
    for (int i = 0; i < m_sectionLevel - 1 && i < kSectionDepth; ++i)
        open << m_sections[i];
    qDebug() << value << "level:" << m_sectionLevel << open.join(" : ") << "{" << key << "}";
}

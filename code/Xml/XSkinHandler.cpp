/*
 * Walks a skin file with three states and writes the text found under the type "string" to the
 * target as properties. Start tags lead from Outside to InSkin to InType and note the type and
 * property names; end tags clear those names again, so characters finds a property name only while
 * its element is open. startDocument resets the state and both names before a parse.
 */
#include "XSkinHandler.h"

#include <QDebug>
#include <QObject>
#include <QVariant>

bool XSkinHandler::startDocument()
{
    XmlHandler::startDocument();
    m_state = Outside;
    m_property.clear();
    m_type.clear();
    return true;
}

bool XSkinHandler::startElement(const QString&, const QString& localName, const QString&, const QXmlAttributes&)
{
    if (!pushSection(localName))
        return false;
    switch (m_state) {
    case Outside:
        if (localName == QLatin1String("Skin"))
            m_state = InSkin;
        break;
    case InSkin:
        m_type = localName;
        m_state = InType;
        break;
    case InType:
        m_property = localName;
        break;
    }
    return true;
}

bool XSkinHandler::endElement(const QString&, const QString& localName, const QString& qName)
{
    popSection();
    if (m_state == InType) {
        // With the name empty, the white space between two property elements sets nothing.
        m_property.clear();
        if (localName == m_type)
            m_state = InSkin;
    } else if (m_state == InSkin) {
        Q_UNUSED(qName)
        m_type.clear();
    }
    return true;
}

bool XSkinHandler::characters(const QString& text)
{
    if (m_state == InType && !m_property.isEmpty())
        processProp(text);
    return true;
}

void XSkinHandler::processProp(const QString& text)
{
    if (m_type != QLatin1String("string") || !m_target)
        return;
    m_target->setProperty(getPropertyName().constData(), text);
}

QByteArray XSkinHandler::getPropertyName() const
{
    // Property names are ASCII; a name longer than 63 characters is cut there.
    QByteArray name;
    const QString cut = m_property.left(63);
    name.reserve(cut.size());
    // One byte per character: only the low eight bits of each are kept.
    for (QChar c : cut)
        name.append(char(c.unicode() & 0xFF));
    return name;
}

bool XSkinHandler::fatalError(const QXmlParseException& exception)
{
    logFatalError(exception);
    return false;
}

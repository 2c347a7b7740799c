#include "XParameterHandler.h"

#include "CParameter.h"

XParameterHandler::~XParameterHandler()
{
    // An entry cut short by a parse error belongs to no list.
    delete m_parameter;
}

bool XParameterHandler::startElement(const QString&, const QString& localName, const QString&, const QXmlAttributes&)
{
    if (!pushSection(localName))
        return false;
    if (localName == QLatin1String(ElementParameter)) {
        m_bBlock = true;
        m_blockName = localName;
        delete m_parameter;
        m_parameter = new CParameter();
    }
    return true;
}

bool XParameterHandler::endElement(const QString&, const QString& localName, const QString&)
{
    popSection();
    // Unlike the base, the leaves' end tags leave the entry open.
    if (localName == m_blockName && m_bBlock) {
        if (m_parameter) {
            if (m_list)
                m_list->append(m_parameter);
            else
                delete m_parameter;
            m_parameter = nullptr;
        }
        m_bBlock = false;
    }
    return true;
}

bool XParameterHandler::characters(const QString& text)
{
    if (!m_bBlock || !m_parameter)
        return true;
    // Only the text of the entry's own leaves counts, not the white space between them.
    if (getSection(1) != m_blockName)
        return true;
    const QString key = getSection(0);
    m_parameter->process(QLatin1String(ElementParameter), key, text.simplified());
    return true;
}



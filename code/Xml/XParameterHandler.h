#pragma once

#include "XmlHandler.h"

#include <QList>

class CParameter;

// Reads the parameter list at the head of a control template ("Parameters" > "parameter" > "text", "type")
// into a device node's list, one CParameter per entry, in file order.
class XParameterHandler : public XmlHandler
{
public:
    static constexpr const char* ElementParameter = "parameter";

    XParameterHandler() = default;
    ~XParameterHandler() override;

    /// The list that receives the parameters (not owned). Without one the entries read are discarded.
    void setParameterList(QList<CParameter*>* list) { m_list = list; }

    // --- SAX callbacks (the document callbacks and the error report are the base's) -------------------------
    bool startElement(const QString& namespaceURI, const QString& localName, const QString& qName,
                      const QXmlAttributes& atts) override;
    bool endElement(const QString& namespaceURI, const QString& localName, const QString& qName) override;
    bool characters(const QString& text) override;

private:
    QList<CParameter*>* m_list = nullptr; // not owned
    CParameter* m_parameter = nullptr;    // owned until appended
};

#pragma once

#include "XmlHandler.h"

#include <QString>

class QObject;

// SAX handler of a skin file: <Skin><string><propertyName>value</propertyName>...</string></Skin>.
// Values under the type "string" are set on the target as properties; other types are ignored. It keeps its
// own small state instead of the base's sections, and takes from the base only the limits every reader has
// (no document type, bounded nesting) and the error report.
class XSkinHandler : public XmlHandler
{
public:
    XSkinHandler() = default;

    void setInterface(QObject* target) { m_target = target; }

    bool startDocument() override;
    bool endDocument() override { return true; }
    bool startElement(const QString& namespaceURI, const QString& localName, const QString& qName,
                      const QXmlAttributes& atts) override;
    bool endElement(const QString& namespaceURI, const QString& localName, const QString& qName) override;
    bool characters(const QString& text) override;
    bool processingInstruction(const QString&, const QString&) override { return true; }
    bool fatalError(const QXmlParseException& exception) override;

private:
    enum State { Outside = 0, InSkin = 1, InType = 2 };

    void processProp(const QString& text);
    QByteArray getPropertyName() const;

    QObject* m_target = nullptr;
    QString m_property;
    QString m_type;
    int m_state = Outside;
};

#pragma once

#include <QString>
#include <QXmlDefaultHandler>

// Base of the event-driven (SAX) readers of a design's XML files.
//
// It keeps the path of open elements as a small stack of local names (the section stack), marks whether the
// reader is inside an element that a subclass treats as one unit (the block), looks attributes up by name and
// reports fatal parse errors. A subclass decides what an element means from its own name and its parent's:
// inside startElement (after the push) the element is getSection(0) and its parent getSection(1); inside
// endElement (after the pop) getSection(0) is the parent of the element that ends.
//
// Driving a reader: make a QXmlSimpleReader and a QXmlInputSource, set the reader object as both content and
// error handler, hand it what it fills, and call parse(); a callback returning false stops the parse.
class XmlHandler : public QXmlDefaultHandler
{
public:
    // Depths beyond this are counted but not recorded; the deepest design file needs 11.
    static constexpr int kSectionDepth = 12;

    XmlHandler() = default;
    ~XmlHandler() override = default;

    // --- content callbacks (every override calls pushSection/popSection first) ----------------------------
    bool startDocument() override;
    bool endDocument() override;
    bool startElement(const QString& namespaceURI, const QString& localName, const QString& qName,
                      const QXmlAttributes& atts) override;
    bool endElement(const QString& namespaceURI, const QString& localName, const QString& qName) override;
    bool characters(const QString& text) override;
    bool processingInstruction(const QString& target, const QString& data) override;

    // --- errors: a fatal error is logged and ends the parse; warnings and recoverable errors are ignored ---
    bool fatalError(const QXmlParseException& exception) override;

    // --- section stack ------------------------------------------------------------------------------------
    void pushSection(const QString& name);
    void popSection();
    // The open element fromTop levels below the innermost one (0 = innermost); "" outside the recorded range.
    QString getSection(int fromTop) const;
    int getSectionLevel() const { return m_sectionLevel; }

    // --- attributes ---------------------------------------------------------------------------------------
    // Value of the first attribute whose local name is name (case-sensitive); "" when there is none.
    static QString getAttribute(const QString& name, const QXmlAttributes& atts);

    // Debug line: value, level, the open elements below the current one, and the key.
    void traceSection(const QString& key, const QString& value) const;

protected:
    // Logs a fatal parse error ("Fatal error on line" ...); every reader reports its fatal errors through it.
    static void logFatalError(const QXmlParseException& exception);

    bool m_bBlock = false;     // inside an element handled as one unit
    int m_sectionLevel = 0;    // number of open elements
    QString m_blockName;       // the end tag of this name closes the block
    QString m_sections[kSectionDepth];
};

#pragma once

#include <QCoreApplication>
#include <QString>
#include <QXmlDefaultHandler>

class QXmlInputSource;
class QXmlSimpleReader;

// Base of the event-driven (SAX) readers of a design's XML files.
//
// It keeps the path of open elements as a small stack of local names (the section stack), marks whether the
// reader is inside an element that a subclass treats as one unit (the block), looks attributes up by name and
// reports fatal parse errors. A subclass decides what an element means from its own name and its parent's:
// inside startElement (after the push) the element is getSection(0) and its parent getSection(1); inside
// endElement (after the pop) getSection(0) is the parent of the element that ends.
//
// Driving a reader: make a QXmlSimpleReader and a QXmlInputSource, hand both to parse() below (it makes the
// reader object the content, error and lexical handler), and set what the reader fills; a callback returning
// false stops the parse.
//
// Design files arrive from other people and over the network, so every reader is bounded the same way: a
// document type declaration is refused before anything of it is read (no entity can be declared, so none
// can be expanded), and a document nested deeper than kMaxDepth elements is refused at that element (the
// parser walks elements recursively, so an unbounded depth would overflow the stack).
class XmlHandler : public QXmlDefaultHandler
{
    // Where and why a parse stopped reaches the user in a box, in the user's language.
    Q_DECLARE_TR_FUNCTIONS(XmlHandler)

public:
    // Depths beyond this are counted but not recorded; the deepest design file needs 11.
    static constexpr int kSectionDepth = 12;
    // The deepest document any reader accepts: the deepest valid design file needs about a dozen levels.
    static constexpr int kMaxDepth = 64;

    // Parses source with handler as content, error and lexical handler; false when the document is not
    // well formed or a callback refused it.
    static bool parse(QXmlSimpleReader& reader, QXmlInputSource* source, QXmlDefaultHandler* handler);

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
    // Why a callback stopped the parse; the parser hands it to fatalError as the exception's message.
    QString errorString() const override { return m_refusal.isEmpty() ? QXmlDefaultHandler::errorString() : m_refusal; }
    // Where and why the last parse stopped ("line 3, column 7: unexpected end of file"); "" while none did.
    QString getFailure() const { return m_failure; }

    // --- limits -------------------------------------------------------------------------------------------
    // Refuses every document type declaration.
    bool startDTD(const QString& name, const QString& publicId, const QString& systemId) override;

    // --- section stack ------------------------------------------------------------------------------------
    // Opens an element; false (with the reason for errorString) when it lies deeper than kMaxDepth, and the
    // caller's startElement must then return false.
    bool pushSection(const QString& name);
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
    // Logs a fatal parse error ("Fatal error on line" ...) and keeps it for getFailure(); every reader reports
    // its fatal errors through it.
    void logFatalError(const QXmlParseException& exception);
    // Stops the parse with reason as the error's message; answers false for the callback to return.
    bool refuse(const QString& reason);

    bool m_bBlock = false;     // inside an element handled as one unit
    int m_sectionLevel = 0;    // number of open elements
    QString m_blockName;       // the end tag of this name closes the block
    QString m_sections[kSectionDepth];
    QString m_refusal;         // why a callback stopped the parse
    QString m_failure;         // where and why the parse stopped
};

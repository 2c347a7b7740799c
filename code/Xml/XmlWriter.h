#pragma once

#include <QString>

class QByteArray;
class QFile;
class QTextStream;

// Writes indented XML, one element per line, in the layout the design readers take back: a declaration line,
// then every opening tag, closing tag and leaf value on a line of its own, indented by one tab per open
// section. Attribute values and text values are escaped as numeric character references (&#38; &#60; &#62;
// &#34;); the apostrophe is left as it is, since every attribute is written in double quotes.
//
// The output (a file or a byte array) belongs to the caller; the writer owns only its text stream. Every
// operation returns false and writes nothing while no output is set.
class XmlWriter
{
public:
    // Output encodings; any other value writes in the platform's own encoding and is stored as 0.
    enum encoding { Utf8 = 1, Utf16 = 2 };

    XmlWriter() = default;
    virtual ~XmlWriter();
    XmlWriter(const XmlWriter&) = delete;
    XmlWriter& operator=(const XmlWriter&) = delete;

    // --- output -------------------------------------------------------------------------------------------
    /// Writes to the file (opened by the caller); null is ignored.
    void setFile(QFile* file);
    /// Writes into the array (from its start); null is ignored.
    void setByteArray(QByteArray* array);
    /// Stores the encoding and, with an output, applies it to the stream and the declaration.
    void setEncoding(int e);
    int getEncoding() const { return m_encoding; }
    void flush();

    // --- document -----------------------------------------------------------------------------------------
    /// Byte-order mark (FE FF, for UTF-16 only) and the XML declaration line.
    bool writeHeader();
    bool openSection(const QString& element);
    bool openSection(const QString& element, const QString& name);
    /// name := category + "|||" + number when the category is set and the number at least 1, else the label:
    /// the reference form the control-panel reader resolves to a chassis.
    bool openSection(const QString& element, const QString& category, const QString& label, int number);
    bool openSection(const QString& element, const QString& name, const QString& type);
    bool closeSection(const QString& element);
    bool writeValue(const QString& element, const QString& value);
    bool writeValue(const QString& element, unsigned int value);
    bool writeValue(const QString& element, int value);
    bool writeValue(const QString& element, float value);
    /// Where a file referenced by the design is written from; the path itself.
    QString archiveFile(const QString& name, const QString& path);

    /// The four characters that cannot stand in an attribute value as "&#" + code + ";".
    static QString escape(const QString& text);

private:
    void applyEncoding();
    void writeByteOrderMark();
    // Opening tag with up to two attributes (name, type), then one more tab of indentation.
    bool open(const QString& element, const QString* name, const QString* type);
    template <typename T> bool writeLeaf(const QString& element, const T& value);

    QFile* m_file = nullptr;         // not owned
    QByteArray* m_array = nullptr;   // not owned
    QTextStream* m_stream = nullptr; // owned
    QString m_indent;
    int m_encoding = Utf8;
    QString m_encodingName = QStringLiteral("UTF-8");
};

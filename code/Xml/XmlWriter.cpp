/*
 * Turns sections and leaf values into text on one stream, tracking the nesting only through the
 * indent string. An output is set first, then come writeHeader, the sections and the values, with
 * one closeSection for each successful openSection. Choosing an output resets the indent and
 * applies the stored encoding, so the encoding can be set before it. Text may wait in the stream's
 * buffer, so the output must outlive the writer.
 */
#include "XmlWriter.h"

#include <QByteArray>
#include <QFile>
#include <QStringConverter>
#include <QTextStream>

XmlWriter::~XmlWriter()
{
    if (m_stream)
        m_stream->flush();
    delete m_stream;
}

void XmlWriter::setFile(QFile* file)
{
    if (!file)
        return;
    // Deleting the stream writes out its buffered text, so the former output must still exist
    // here.
    delete m_stream;
    m_file = file;
    m_array = nullptr;
    m_stream = new QTextStream(file);
    m_indent.clear();
    applyEncoding();
}

void XmlWriter::setByteArray(QByteArray* array)
{
    if (!array)
        return;
    delete m_stream;
    m_array = array;
    m_file = nullptr;
    m_stream = new QTextStream(array, QIODevice::ReadWrite);
    m_indent.clear();
    applyEncoding();
}

void XmlWriter::setEncoding(int e)
{
    m_encoding = e;
    applyEncoding();
}

void XmlWriter::applyEncoding()
{
    if (!m_stream)
        return;
    switch (m_encoding) {
    case Utf8:
        m_stream->setEncoding(QStringConverter::Utf8);
        m_encodingName = QStringLiteral("UTF-8");
        break;
    case Utf16:
        // The byte-order mark is written by hand in writeHeader, before the declaration.
        m_stream->setEncoding(QStringConverter::Utf16BE);
        // The mark FE FF written by hand already announces big-endian order; a second one from the
        // stream would land inside the document.
        m_stream->setGenerateByteOrderMark(false);
        m_encodingName = QStringLiteral("UTF-16");
        break;
    default:
        m_stream->setEncoding(QStringConverter::System);
        m_encoding = 0;
        break;
    }
}

void XmlWriter::flush()
{
    if (m_stream)
        m_stream->flush();
}

void XmlWriter::writeByteOrderMark()
{
    if (m_encoding != Utf16 || !m_stream || !m_stream->device())
        return;
    // The mark goes straight to the device, past the encoder, so text still buffered must leave
    // first to keep its place.
    m_stream->flush();
    m_stream->device()->write("\xFE\xFF", 2);
}

bool XmlWriter::writeHeader()
{
    if (!m_stream)
        return false;
    writeByteOrderMark();
    *m_stream << "<?xml version=\"1.0\" encoding=\"" << m_encodingName << "\"?>\n";
    return true;
}

QString XmlWriter::escape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // A single pass, so the ampersand of a reference just written is not escaped again: R&D
    // becomes R&#38;D.
    for (const QChar c : text) {
        if (c == QLatin1Char('&') || c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('"'))
            out += QLatin1String("&#") + QString::number(c.unicode()) + QLatin1Char(';');
        else
            out += c;
    }
    return out;
}

bool XmlWriter::open(const QString& element, const QString* name, const QString* type)
{
    if (element.isEmpty() || !m_stream)
        return false;
    *m_stream << m_indent << '<' << element;
    // A null pointer leaves the attribute out; an empty string still writes it, with an empty
    // value.
    if (name)
        *m_stream << " name=\"" << escape(*name) << '"';
    if (type)
        *m_stream << " type=\"" << escape(*type) << '"';
    *m_stream << ">\n";
    m_indent += QLatin1Char('\t');
    return true;
}

bool XmlWriter::openSection(const QString& element)
{
    return open(element, nullptr, nullptr);
}

bool XmlWriter::openSection(const QString& element, const QString& name)
{
    return open(element, &name, nullptr);
}

bool XmlWriter::openSection(const QString& element, const QString& category, const QString& label, int number)
{
    // Category Amp with number 3 gives Amp|||3; with number 0 the label is used.
    const QString name = (!category.isEmpty() && number >= 1)
                             ? category + QLatin1String("|||") + QString::number(number)
                             : label;
    return open(element, &name, nullptr);
}

bool XmlWriter::openSection(const QString& element, const QString& name, const QString& type)
{
    return open(element, &name, &type);
}

bool XmlWriter::closeSection(const QString& element)
{
    if (element.isEmpty() || !m_stream)
        return false;
    // Shortened before writing, so the closing tag lines up with its opening tag. The name is not
    // compared with the open section; the caller must pass the same one.
    m_indent.chop(1);
    *m_stream << m_indent << "</" << element << ">\n";
    return true;
}

// Writes value as given, so text must arrive already escaped.
template <typename T> bool XmlWriter::writeLeaf(const QString& element, const T& value)
{
    if (!m_stream)
        return false;
    *m_stream << m_indent << '<' << element << '>' << value << "</" << element << ">\n";
    return true;
}

bool XmlWriter::writeValue(const QString& element, const QString& value)
{
    return writeLeaf(element, escape(value));
}

bool XmlWriter::writeValue(const QString& element, unsigned int value)
{
    return writeLeaf(element, value);
}

bool XmlWriter::writeValue(const QString& element, int value)
{
    return writeLeaf(element, value);
}

bool XmlWriter::writeValue(const QString& element, float value)
{
    // The stream's default format keeps six significant digits: 0.1234567 is written as 0.123457.
    return writeLeaf(element, value);
}

QString XmlWriter::archiveFile(const QString&, const QString& path)
{
    return path;
}

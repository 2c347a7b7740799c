#pragma once

#include "XmlHandler.h"

// Counts the controls of a control-panel file without building anything: the cheap first pass that lets a
// design with too many controls be refused before one widget exists.
//
// It reads the whole file with the same parser and the same limits as the control-panel reader, whose own
// elements never stop a parse: a file it reads to the end, the reader reads too, and one it refuses (not
// well formed, a document type, nested too deep, not readable) the reader refuses for the same reason. So it
// also tells whether a design's control-panel file can be opened, and why not, before anything is built.
//
// A control is a "Control" element directly under "Controls", as the control-panel reader takes it. The
// count stops as soon as it passes the limit, so a refused file costs no more than reading up to there.
class XControlCounter : public XmlHandler
{
public:
    // The most controls a design may hold: well above any real installation's panels, and low enough that
    // building them stays within seconds and a few hundred megabytes.
    static constexpr int kMaxControls = 20000;

    // Controls in the file at path, at most limit + 1 (the count stops there); -1 when the file cannot be
    // opened or is not well formed, and then reason (when given) says why, as a phrase without a period.
    static int count(const QString& path, int limit = kMaxControls, QString* reason = nullptr);

    bool startDocument() override;
    bool startElement(const QString& namespaceURI, const QString& localName, const QString& qName,
                      const QXmlAttributes& atts) override;

    int getCount() const { return m_count; }
    bool isOverLimit() const { return m_count > m_limit; }

private:
    int m_limit = kMaxControls;
    int m_count = 0;
};

#pragma once

#include "XmlHandler.h"

// Counts the controls of a control-panel file without building anything: the cheap first pass that lets a
// design with too many controls be refused before one widget exists.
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
    // opened or is not well formed (its reader reports that itself).
    static int count(const QString& path, int limit = kMaxControls);

    bool startDocument() override;
    bool startElement(const QString& namespaceURI, const QString& localName, const QString& qName,
                      const QXmlAttributes& atts) override;

    int getCount() const { return m_count; }
    bool isOverLimit() const { return m_count > m_limit; }

private:
    int m_limit = kMaxControls;
    int m_count = 0;
};

/*
 * Turns a target screen, given as diagonal, aspect and orientation, into a canvas size in pixels,
 * and keeps the skin, accent and scene rows of a design. While a design is read, processAttributes
 * fills the members key by key, and the end of the orientation element makes terminateAttributes
 * skin the controls, reload and compute the pixels. The pixel size depends on the frame handed to
 * load: without one, computeCanvas gives 0 by 0. The rows live as properties of the QML canvas
 * item, so write asks that item for them, not a member.
 */
#include "CCanvas.h"

#include "CCanvasRecord.h"
#include "MModel.h"
#include "SSkin.h"
#include "VModeManager.h"
#include "VQmlFrame.h"
#include "XmlWriter.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QUrl>
#include <cmath>

namespace {
const char* const kDesktopQml = ":/qml/QmlDesktop.qml";
const char* const kRowPrefix = "qrc:/qml/objects/";

// The number a design's text holds; not a number (which no bound lets through) when it holds none.
float readNumber(const QString& text)
{
    // toFloat reads numbers in the C locale: " 6.5 " is trimmed and read, while "6,5" is no number
    // and ends as the default.
    bool read = false;
    const float value = text.trimmed().toFloat(&read);
    return read ? value : std::nanf("");
}

float bounded(float value, bool inside, float fallback, bool* ok)
{
    // NaN has already failed the caller's range test, because every ordered comparison with NaN is
    // false.
    const bool sane = std::isfinite(value) && inside;
    if (ok)
        *ok = sane;
    return sane ? value : fallback;
}
} // namespace

float CCanvas::saneSize(float size, bool* ok)
{
    // 0 and 100.5 give the default of 6, while 100 itself is kept.
    return bounded(size, size > 0.0f && size <= kMaxSize, kDefaultSize, ok);
}

float CCanvas::saneAspect(float aspect, bool* ok)
{
    // Both ends are inside: 0.1 and 10 are kept, 10.5 becomes 16:9.
    return bounded(aspect, aspect >= kMinAspect && aspect <= kMaxAspect, kDefaultAspect, ok);
}

bool CCanvas::isAllowedRow(const QString& row, QString* allowed)
{
    // Cleared before row is read, so allowed must not point to the same string as row. After a
    // refusal it is left empty.
    if (allowed)
        allowed->clear();
    if (row.isEmpty() || row == QLatin1String("?")) {
        if (allowed)
            *allowed = row;
        return true;
    }
    if (row.contains(QLatin1Char('%')) || row.contains(QLatin1Char('\\')))
        return false;
    // Decoded until nothing changes, so no escape survives to be decoded later by the loader.
    QString decoded = row;
    for (int i = 0; i < 8; ++i) {
        const QString next = QUrl::fromPercentEncoding(decoded.toUtf8());
        if (next == decoded)
            break;
        decoded = next;
    }
    const QString scheme = QStringLiteral("qrc:");
    if (!decoded.startsWith(scheme) || decoded.contains(QLatin1Char('\\')))
        return false;
    // Dot segments are resolved before the prefix is compared: "qrc:/qml/objects/../Main.qml"
    // becomes "qrc:/qml/Main.qml" and is refused, although its raw text starts with the prefix.
    const QString cleaned = scheme + QDir::cleanPath(decoded.mid(scheme.size()));
    if (!cleaned.startsWith(QLatin1String(kRowPrefix)) || cleaned.size() == int(qstrlen(kRowPrefix)))
        return false;
    if (allowed)
        *allowed = cleaned;
    return true;
}

bool CCanvas::load(VQmlFrame* frame)
{
    if (!frame)
        return false;
    // Stored first, because computeCanvas takes the resolution from the frame. Frame and pixel
    // size stay set even when the QML file is missing and false is returned.
    m_frame = frame;
    computeCanvas();
    if (QFile::exists(kDesktopQml)) {
        // Puts "qrc" before the resource path to get the URL form, "qrc:/qml/QmlDesktop.qml";
        // QFile above needs the form without it.
        frame->setSource(QUrl(QString("qrc") + kDesktopQml));
        return true;
    }
    qDebug().noquote() << "File at " << kDesktopQml << " does not exist.";
    return false;
}

float CCanvas::getScreenResolution() const { return m_frame ? m_frame->getScreenResolution() : 0.0f; }

void CCanvas::computeCanvas()
{
    const float dpi = getScreenResolution();
    // Every way in bounds the size and the aspect, so the pixel sizes cannot overflow.
    const float size = m_size;
    const float aspect = m_aspect;
    // From diagonal² = short² + (short * aspect)². Size 6 and aspect 16:9 give sqrt(36 / 4.16) =
    // 2.94 inches by 5.23, which at 100 dots per inch is 294 by 522 pixels, fractions cut off.
    const float shortSide = dpi * std::sqrt(size * size / (aspect * aspect + 1.0f));
    const float longSide = shortSide * aspect;
    // Orientation 1 stands the canvas upright; every other value lays it down. With an aspect
    // below 1, longSide is in fact the smaller of the two.
    if (m_orientation == 1) {
        m_width = int(shortSide);
        m_height = int(longSide);
    } else {
        m_width = int(longSide);
        m_height = int(shortSide);
    }
}

void CCanvas::setToDefault()
{
    // Skin, accent, text and the previous size and aspect are not touched here.
    m_size = 6.0f;
    m_aspect = 16.0f / 9.0f;
    m_orientation = 1;
    m_horizontalCentre = true;
    m_device.clear();
    m_multiplyOrDivide = false;
    m_previousDevice.clear();
    m_resizeOnDeviceChange = false;
}

void CCanvas::reset()
{
    setToDefault();
    if (m_model) {
        // Both signals go out before computeCanvas, so a directly connected slot sees the new size
        // and aspect but still the old pixel size.
        emit m_model->resetCanvas();
        emit m_model->reloadCanvas();
    }
    computeCanvas();
    forceUpdate();
}

void CCanvas::reload()
{
    if (m_model)
        emit m_model->reloadCanvas();
}

void CCanvas::setSkin(const QString& name)
{
    QList<QString> skins;
    if (!SSkin::loadSkinList(":/skins/SkinList.txt", &skins) || skins.isEmpty())
        return;
    // A name missing from the list falls back to the first skin in it; when the list cannot be
    // read or is empty, the current skin stays.
    m_skin = skins.contains(name) ? name : skins.first();
}

void CCanvas::doSkin()
{
    if (!m_model)
        return;
    m_model->skinControls(m_skin);
    m_model->skinControls(m_accent);
    m_model->updateSkin();
}

void CCanvas::processAttributes(QString& key, const QString& value)
{
    if (key == QLatin1String("size")) {
        bool ok = false;
        m_size = saneSize(readNumber(value), &ok);
        if (!ok)
            qWarning() << "Canvas size" << value << "is not a size from above 0 to" << kMaxSize
                       << "inches; the default" << kDefaultSize << "is used";
    } else if (key == QLatin1String("device")) {
        m_device = value;
        // A device brings its own skin and accent, so the "skin" and "accent" keys have to follow
        // "device" or they are overwritten. write keeps that order.
        setSkin("Light");
        m_accent = "Blue";
    } else if (key == QLatin1String("skin")) {
        setSkin(value);
    } else if (key == QLatin1String("accent")) {
        m_accent = value;
    } else if (key == QLatin1String("aspect")) {
        bool ok = false;
        m_aspect = saneAspect(readNumber(value), &ok);
        if (!ok)
            qWarning() << "Canvas aspect" << value << "is not an aspect from" << kMinAspect << "to" << kMaxAspect
                       << "; the default" << kDefaultAspect << "is used";
    } else if (key == QLatin1String("orientation")) {
        m_orientation = value.toInt();
    } else if (key == QLatin1String("text")) {
        m_text = value;
    } else if (key == QLatin1String("horizcenter")) {
        m_horizontalCentre = value.toInt() != 0;
    } else if (key == QLatin1String("topRow") || key == QLatin1String("bottomRow")) {
        setRow(key == QLatin1String("topRow") ? "topRow" : "bottomRow", value);
    } else if (key == QLatin1String("multiplyScaleFactor")) {
        m_multiplyOrDivide = true;
    }
}

void CCanvas::terminateAttributes(const QString& key)
{
    // Size and aspect must have been read by the time orientation ends, since the pixels are
    // computed here; write puts both before it.
    if (key != QLatin1String("orientation"))
        return;
    doSkin();
    reload();
    computeCanvas();
    forceUpdate();
}

void CCanvas::setRow(const char* name, const QString& value)
{
    QString row;
    if (isAllowedRow(value, &row)) {
        setInterfaceProperty(name, row);
        return;
    }
    // A design names rows, it never brings code of its own: the program's default row stays.
    qWarning() << "Row" << value << "is not one of the program's own scene objects; the default row is shown";
    // Without a model the row property is left as it is.
    if (m_model)
        setInterfaceProperty(name, m_model->getInterfaceProperty(name));
}

QString CCanvas::getInterfaceProperty(const char* name) const
{
    QObject* item = VModeManager::instance()->getQMLCanvas();
    return item ? item->property(name).toString() : QString();
}

bool CCanvas::setInterfaceProperty(const char* name, const QVariant& value)
{
    QObject* item = VModeManager::instance()->getQMLCanvas();
    // QObject::setProperty also returns false for a name the item does not declare, though Qt then
    // stores the value as a dynamic property.
    return item ? item->setProperty(name, value) : false;
}

void CCanvas::setSize(float size)
{
    // Kept for decideControlSizing. The pixel size stays as it was until computeCanvas runs.
    m_previousSize = m_size;
    m_size = saneSize(size);
}

void CCanvas::setAspect(float aspect)
{
    m_previousAspect = m_aspect;
    m_aspect = saneAspect(aspect);
}

void CCanvas::setDevice(const QString& device)
{
    m_previousDevice = m_device;
    m_device = device;
}

void CCanvas::decideControlSizing()
{
    // Compares with what the last setter calls replaced, so each setter should run once per
    // change: after setSize(7) on a size of 6 the sizes differ, but a second setSize(7) makes both
    // 7 and hides the change.
    if (m_device != m_previousDevice)
        m_multiplyOrDivide = m_resizeOnDeviceChange;
    else
        m_multiplyOrDivide = !(m_size == m_previousSize && m_aspect == m_previousAspect);
}

void CCanvas::setFromRecord(const CCanvasRecord* record)
{
    if (!record)
        return;
    m_device = record->getDevice();
    m_size = record->getSize();
    m_aspect = record->getAspect();
}

bool CCanvas::write(XmlWriter* writer)
{
    if (!writer)
        return false;
    const QString canvas = QStringLiteral("Canvas");
    const QString property = QStringLiteral("Property");
    writer->openSection(canvas);
    writer->openSection(property, QStringLiteral("attributes"));
    writer->writeValue(QStringLiteral("device"), m_device);
    writer->writeValue(QStringLiteral("skin"), m_skin);
    writer->writeValue(QStringLiteral("accent"), m_accent);
    writer->writeValue(QStringLiteral("size"), m_size);
    writer->writeValue(QStringLiteral("aspect"), m_aspect);
    writer->writeValue(QStringLiteral("topRow"), getInterfaceProperty("topRow"));
    writer->writeValue(QStringLiteral("bottomRow"), getInterfaceProperty("bottomRow"));
    writer->writeValue(QStringLiteral("orientation"), m_orientation);
    writer->writeValue(QStringLiteral("text"), m_text);
    writer->writeValue(QStringLiteral("horizcenter"), m_horizontalCentre ? 1 : 0);
    writer->writeValue(QStringLiteral("multiplyScaleFactor"), m_multiplyOrDivide ? 1 : 0);
    writer->closeSection(property);
    writer->closeSection(canvas);
    return true;
}

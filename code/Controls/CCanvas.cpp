#include "CCanvas.h"

#include "CCanvasRecord.h"
#include "MModel.h"
#include "SSkin.h"
#include "VModeManager.h"
#include "VQmlFrame.h"
#include "XmlWriter.h"

#include <QDebug>
#include <QFile>
#include <QUrl>
#include <cmath>

namespace {
const char* const kDesktopQml = ":/qml/QmlDesktop.qml";
}

bool CCanvas::load(VQmlFrame* frame)
{
    if (!frame)
        return false;
    m_frame = frame;
    computeCanvas();
    if (QFile::exists(kDesktopQml)) {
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
    // A size or aspect that is not a positive number would give a canvas of nothing; keep the defaults.
    const float size = m_size > 0.0f ? m_size : 6.0f;
    const float aspect = m_aspect > 0.0f ? m_aspect : 16.0f / 9.0f;
    const float shortSide = dpi * std::sqrt(size * size / (aspect * aspect + 1.0f));
    const float longSide = shortSide * aspect;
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
        m_size = value.toFloat();
    } else if (key == QLatin1String("device")) {
        m_device = value;
        setSkin("Light");
        m_accent = "Blue";
    } else if (key == QLatin1String("skin")) {
        setSkin(value);
    } else if (key == QLatin1String("accent")) {
        m_accent = value;
    } else if (key == QLatin1String("aspect")) {
        m_aspect = value.toFloat();
    } else if (key == QLatin1String("orientation")) {
        m_orientation = value.toInt();
    } else if (key == QLatin1String("text")) {
        m_text = value;
    } else if (key == QLatin1String("horizcenter")) {
        m_horizontalCentre = value.toInt() != 0;
    } else if (key == QLatin1String("topRow")) {
        setInterfaceProperty("topRow", value);
    } else if (key == QLatin1String("bottomRow")) {
        setInterfaceProperty("bottomRow", value);
    } else if (key == QLatin1String("multiplyScaleFactor")) {
        m_multiplyOrDivide = true;
    }
}

void CCanvas::terminateAttributes(const QString& key)
{
    if (key != QLatin1String("orientation"))
        return;
    if (m_size <= 0.0f || m_aspect <= 0.0f)
        qWarning() << "Canvas size" << m_size << "or aspect" << m_aspect << "is not a positive number; using the default";
    doSkin();
    reload();
    computeCanvas();
    forceUpdate();
}

QString CCanvas::getInterfaceProperty(const char* name) const
{
    QObject* item = VModeManager::instance()->getQMLCanvas();
    return item ? item->property(name).toString() : QString();
}

bool CCanvas::setInterfaceProperty(const char* name, const QVariant& value)
{
    QObject* item = VModeManager::instance()->getQMLCanvas();
    return item ? item->setProperty(name, value) : false;
}

void CCanvas::setSize(float size)
{
    m_previousSize = m_size;
    m_size = size;
}

void CCanvas::setAspect(float aspect)
{
    m_previousAspect = m_aspect;
    m_aspect = aspect;
}

void CCanvas::setDevice(const QString& device)
{
    m_previousDevice = m_device;
    m_device = device;
}

void CCanvas::decideControlSizing()
{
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

/*
 * Helpers that hold no state of their own; all they work on is passed in. On the processor path,
 * configure() and initialUpdate() prepare the widget's transform, then poll() sends a request and
 * returns without a value. On the amplifier path, kvexRepository() finds the stream, then
 * kvexDirection() and kvexLevel() pick a level out of a record. Caption tokens go through
 * applyCaption(), which calls substitute() and passes a channel name on to the transform and the
 * widget.
 */
#include "WMeterCommon.h"

#include "CControl.h"
#include "CAttributes.h"
#include "HChassis.h"
#include "HNode.h"
#include "KvexModelRepository.h"
#include "PProtocol.h"
#include "KvexWebSocketModel.h"
#include "TTransform.h"
#include "WWidget.h"

#include <QDebug>
#include <QRegularExpression>

// Intervals are 1000 ms divided by the rate, cut to whole milliseconds, so "3x/s" gives 333. The
// match is exact, and answering the current interval for unknown text lets a caller hand the
// result straight to its timer.
int WMeterCommon::pollInterval(const QString& rate, int current)
{
    if (rate == QLatin1String("1x/s"))
        return 1000;
    if (rate == QLatin1String("2x/s"))
        return 500;
    if (rate == QLatin1String("3x/s"))
        return 333;
    if (rate == QLatin1String("4x/s"))
        return 250;
    if (rate == QLatin1String("5x/s"))
        return 200;
    return current;
}

double WMeterCommon::dbValueOffset(HNode* node)
{
    // The match is case-sensitive and includes the blank: "Output 3" of type "2" gives 24, while
    // "Outputs" gives 0, as does a null node.
    if (node && node->getTitle().startsWith(QLatin1String("Output ")) && node->getTypeNum() == QLatin1String("2"))
        return 24.0;
    return 0.0;
}

bool WMeterCommon::isDigitalMeter(HNode* node)
{
    if (!node)
        return false;
    return node->getCategory().contains(QLatin1String("digital"), Qt::CaseInsensitive)
           || node->getTitle().contains(QLatin1String("digital"), Qt::CaseInsensitive);
}

WMeterCommon::Caption WMeterCommon::substitute(WWidget& widget, const QString& caption, int indexOffset)
{
    HNode* node = widget.getNode();
    // A default Caption holds null strings, which applyCaption() takes as no change; an empty but
    // non-null text would be a real replacement.
    if (!node)
        return {};
    TTransform* transform = widget.getTransform();
    if (caption == QLatin1String("*LABEL*"))
        return { node->getLabel(), QString() };
    if (caption == QLatin1String("*CHLABEL*")) {
        if (!node->getTitle().contains(QLatin1String("Dante")) || !transform || !transform->getAttributes())
            return {};
        const QString label = transform->getAttributes()->getChannelLabel();
        // Text and channel name are the same label here, so applyCaption() also renames the
        // channel; the *LABEL* case leaves the name null and changes the text alone.
        return { label, label };
    }
    if (caption == QLatin1String("*TITLE*")) {
        CControl* control = widget.getParentControl();
        const QString title = control ? control->getTitle() : QString();
        // Nodes without one of these two title prefixes take the control's title unchanged; the
        // others go on to have it resolved to a channel label.
        if (!node->getTitle().startsWith(QLatin1String("QDXLink")) && !node->getTitle().startsWith(QLatin1String("Torvane")))
            return control ? Caption{ title, QString() } : Caption{};
        if (!transform)
            return {};
        // "Channel 3" names channel 3; a title without such a number leaves the caption as it is.
        const QStringList parts = title.split(QRegularExpression(QStringLiteral("\\s+")));
        bool isNumber = false;
        // value(1) answers an empty string when there is no second word, and toInt() rejects that.
        // "Channel 3" gives 3 and asks the node for label index 2; "Channel 0" is refused below
        // because it would give index -1.
        const int channel = parts.value(1).toInt(&isNumber, 10);
        if (parts.size() < 2 || !isNumber || channel < 1)
            return {};
        const QString label = node->getChannelLabel(channel - 1);
        return { label, label };
    }
    // The blank between the labels keeps this text non-null, so the token is replaced even when
    // both labels are empty.
    if (caption == QLatin1String("*USB*"))
        return { node->getLabel() + QLatin1Char(' ') + node->getPortLabel(indexOffset), QString() };
    return {};
}

QString WMeterCommon::applyCaption(WWidget& widget, const QString& caption, int indexOffset, QString& channelName)
{
    const Caption result = substitute(widget, caption, indexOffset);
    // Both must be non-null: a null label leaves the earlier channel name standing.
    if (!result.text.isNull() && !result.channelName.isNull()) {
        if (TTransform* transform = widget.getTransform())
            transform->setChannelName(result.channelName);
        channelName = result.channelName;
    }
    return result.text;
}

void WMeterCommon::initialUpdate(WWidget& widget, const QString& channelName, int indexOffset)
{
    TTransform* transform = widget.getTransform();
    if (!transform)
        return;
    // An unset name is skipped so that it does not overwrite the one the transform holds; the
    // offset is written in any case, 0 included.
    if (!channelName.isEmpty())
        transform->setChannelName(channelName);
    transform->setIndexOffset(indexOffset);
}

void WMeterCommon::configure(WWidget& widget, CAttributes* attributes)
{
    if (widget.getNode() && widget.getTransform() && attributes)
        widget.getTransform()->setCardPin(attributes->getCardPin());
}

void WMeterCommon::poll(WWidget& widget)
{
    PProtocol* protocol = widget.getProtocol();
    TTransform* transform = widget.getTransform();
    if (protocol && transform && transform->getTransformActive())
        protocol->getMeterStatus(transform);
}

KvexModelRepository* WMeterCommon::kvexRepository(WWidget& widget, const char* missingWarning)
{
    HChassis* chassis = widget._getParentChassis();
    KvexModelRepository* repository = chassis ? chassis->getKvexWebSocketRepository() : nullptr;
    if (!repository) {
        qWarning() << missingWarning;
        return nullptr;
    }
    // The restart is requested before the repository is handed out, so a caller need not check the
    // stream itself.
    if (!repository->isRunning())
        repository->restartWebSocketClient();
    return repository;
}

WMeterCommon::Direction WMeterCommon::kvexDirection(WWidget& widget, HNode* node, const char* className)
{
    // Input is tested first, so a node that answers to both is read as an input. Inputs are split
    // into digital and analog; outputs share one list.
    if (widget.isInputMeter(node))
        return isDigitalMeter(node) ? Direction::DigitalInput : Direction::AnalogInput;
    if (widget.isOutputMeter(node))
        return Direction::Output;
    qWarning().noquote() << QLatin1String(className) + QLatin1String(" can't tell if it is input or output.");
    return Direction::Unknown;
}

bool WMeterCommon::kvexLevel(const KvexWebSocketModel& model, Direction direction, int index, double* level,
                             bool imageWording)
{
    const QList<double>* list = nullptr;
    const char* missing = nullptr;
    switch (direction) {
    case Direction::DigitalInput:
        list = &model.digitalLevel;
        missing = "No digital input meter data available for kvex channel ";
        break;
    case Direction::AnalogInput:
        list = &model.analogLevel;
        missing = imageWording ? "No input meter data available for kvex channel "
                               : "No analog input meter data available for kvex channel ";
        break;
    case Direction::Output:
        list = &model.outputLevel;
        missing = "No output meter data available for kvex channel ";
        break;
    // Returning here keeps the null list pointer from reaching the size test below.
    case Direction::Unknown:
        return false;
    }
    // A node without a pin (negative index) has no channel in the record.
    if (index < 0 || list->size() < index + 1) {
        // Channels are logged counting from 1: index 2 with a two-entry list reports channel 3,
        // and *level keeps the caller's value.
        qDebug().noquote() << QLatin1String(missing) + QString::number(index + 1);
        return false;
    }
    *level = list->at(index);
    return true;
}

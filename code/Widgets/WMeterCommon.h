#pragma once

#include <QList>
#include <QString>

class CAttributes;
class HNode;
class KvexModelRepository;
class WWidget;
struct KvexWebSocketModel;

// What the level meter and the meter image share: poll rates, the dB offset of the processor's output
// meters, the caption tokens and the choice of the amplifier-line level list.
class WMeterCommon
{
public:
    static constexpr int DefaultPollMs = 250;
    static constexpr int VisibilityCheckMs = 1000;
    static constexpr const char* DefaultRate = "4x/s";

    /// Poll interval of a rate text ("1x/s" .. "5x/s"); any other text keeps the current interval.
    static int pollInterval(const QString& rate, int current);
    /// +24 dB for an output node titled "Output ..." with type number "2" (those read in dBFS but show dBu).
    static double dbValueOffset(HNode* node);
    /// The node's category, or else its title, contains "digital" in any case.
    static bool isDigitalMeter(HNode* node);

    /// The caption a token stands for, with the channel name it sets (empty when none); a null text when
    /// the caption stays as it is.
    struct Caption
    {
        QString text;
        QString channelName;
    };
    static Caption substitute(WWidget& widget, const QString& caption, int indexOffset);
    /// Substitutes the caption's token; where it names a channel, that becomes the transform's and the
    /// widget's channel name. Answers the new caption, or a null text when it stays.
    static QString applyCaption(WWidget& widget, const QString& caption, int indexOffset, QString& channelName);
    /// Hands the transform the widget's channel name (when set) and index offset.
    static void initialUpdate(WWidget& widget, const QString& channelName, int indexOffset);
    /// Hands the transform the card pin of the control's attributes.
    static void configure(WWidget& widget, CAttributes* attributes);
    /// Asks the protocol for the meter value when there is a protocol and an active transform.
    static void poll(WWidget& widget);
    /// The meter repository of the widget's amplifier chassis, its stream restarted when it is not running;
    /// null (with the warning) when the chassis has none.
    static KvexModelRepository* kvexRepository(WWidget& widget, const char* missingWarning);

    enum class Direction { Unknown, DigitalInput, AnalogInput, Output };
    /// Which list of the amplifier's meter record a widget reads, and the index in it; the warning text
    /// names the widget class.
    static Direction kvexDirection(WWidget& widget, HNode* node, const char* className);
    /// The level of the widget's channel, or false (logged) when the list has no entry for it.
    static bool kvexLevel(const KvexWebSocketModel& model, Direction direction, int index, double* level,
                          bool imageWording);
};

/*
 * Finds the panel template of an input or output card and sorts the card under a heading. The
 * direction picks one of two tables in the platform's resource folder, and the row with the card's
 * name yields both the template path and the category. Heading queries then compare against that
 * category, so they give the final answer only after getPath() or findInDict() has found the row.
 */
#include "HAudioIO.h"

#include <QDebug>
#include <QFile>

HAudioIO::HAudioIO() = default;

// Card types that begin with "VOIP" share one table row, so "VOIP-2" becomes "VOIP". The category
// starts as analog and stays so until a table row says otherwise.
HAudioIO::HAudioIO(const QString& cardType, HAudioIO::iotype direction)
    : m_cardName(cardType.startsWith(QLatin1String("VOIP")) ? QStringLiteral("VOIP") : cardType),
      m_category(tr("Analog I/O")),
      m_direction(direction)
{
}

HAudioIO::~HAudioIO() = default;

// The argument is ignored; a card built without a direction has the value 0, matches neither table
// and gets an empty path.
QString HAudioIO::getPath(const QString&)
{
    if (m_direction == input)
        return findInDict(QLatin1String(InputTable));
    if (m_direction == output)
        return findInDict(QLatin1String(OutputTable));
    return QString();
}

QString HAudioIO::findInDict(const QString& dict)
{
    const QString base = QStringLiteral(":/data/") + getPlatform() + QLatin1Char('/');
    QFile file(base + dict);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();

    // Rows: card name TAB template file TAB category.
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        // Empty lines may close a table; they name no card, so a card without
        // a name must not take them for its row.
        if (line.isEmpty())
            continue;
        const int tab = line.indexOf('\t');
        // A row without a tab is a card name alone; it can match, but then has no template name
        // and no category.
        if (QString::fromUtf8(tab < 0 ? line : line.left(tab)) != m_cardName)
            continue;

        const QString rest = tab < 0 ? QString() : QString::fromUtf8(line.mid(tab + 1));
        const int secondTab = rest.indexOf(QLatin1Char('\t'));
        const QString templateFile = secondTab < 0 ? rest : rest.left(secondTab);
        const QString category = secondTab < 0 ? QString() : rest.mid(secondTab + 1);

        // Prefixes are compared case-sensitively, and a text that matches none leaves the category
        // as it was.
        if (category.startsWith(QLatin1String("Digit")))
            m_category = tr("Digital I/O");
        else if (category.startsWith(QLatin1String("PSTN")))
            m_category = tr("PSTN I/O");
        else if (category.startsWith(QLatin1String("VoIP")))
            m_category = tr("VoIP I/O");
        else if (category.startsWith(QLatin1String("USB")))
            m_category = tr("USB I/O");
        else if (category.startsWith(QLatin1String("Dante")))
            m_category = QStringLiteral("Dante I/O");
        else if (category.startsWith(QLatin1String("Amp I/O")))
            m_category = QStringLiteral("Amp I/O");
        return base + templateFile;
    }
    return QString();
}

void HAudioIO::updateFromReload(HNode*)
{
}

QString HAudioIO::getCategory()
{
    return m_category;
}

bool HAudioIO::collectExpandedNodeList(const QString& category, QList<HNode*>* list)
{
    bool listed = false;
    if (category == tr("Analog I/O")) {
        // The analog heading lists every card.
        const QStringList headings = { tr("Analog I/O"), tr("Digital I/O"), tr("Amp I/O"), tr("PSTN I/O"),
                                       tr("VoIP I/O"),   tr("USB I/O"),     tr("Dante I/O") };
        listed = headings.contains(m_category);
    } else if (category == tr("Digital I/O")) {
        listed = m_category == tr("Digital I/O");
    } else if (category.startsWith(QLatin1String("Dante"))) {
        // Compared by prefix, so a longer heading such as "Dante I/O" is accepted too.
        listed = m_category == tr("Dante I/O");
    }
    if (listed)
        list->append(this);
    return listed;
}

bool HAudioIO::takeLabelProperty(const QString& name, const QString& value, QStringList& channelLabels)
{
    // The exact name is tested first, because "label" would also pass the prefix test and end up
    // among the channel labels.
    if (name == QLatin1String("label"))
        m_label = value;
    else if (name.startsWith(QLatin1String("label")))
        channelLabels.append(value);
    else
        return false;
    return true;
}

void HAudioIO::traceChannels(int count)
{
    qDebug() << "==================";
    qDebug() << m_label;
    for (int i = 0; i < count; ++i)
        qDebug() << getChannelLabel(i);
}

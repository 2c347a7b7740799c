// HNode: the rows a node adds to the device-tree view model, and the parameter list of its template that
// those rows show.

#include "HNode.h"

#include "CParameter.h"
#include "XParameterHandler.h"

#include <QDebug>
#include <QFile>
#include <QIcon>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QXmlInputSource>
#include <QXmlSimpleReader>

namespace {

// Chassis of the amplifier line whose "Amp Output" node with the label "----" is an unused channel.
const char* const kAmpChassisTitles[] = {"TRV-A3", "TRV-A4", "TRV-A1", "TRV-A2"};
const char* const kToneEqBands[] = {"Low", "Mid", "High"};

bool startsWithAny(const QString& text, std::initializer_list<const char*> prefixes)
{
    for (const char* prefix : prefixes) {
        if (text.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

} // namespace

// The address travels as a plain 64-bit integer, which neither owns the node nor notices its
// destruction. A row's reference may therefore be followed only while the node is alive.
QVariant HNode::nodeReference()
{
    return QVariant::fromValue<quint64>(quint64(reinterpret_cast<quintptr>(this)));
}

HNode* HNode::nodeOfItem(const QStandardItem* item)
{
    if (!item)
        return nullptr;
    const QVariant data = item->data(NodeRole);
    return data.isValid() ? reinterpret_cast<HNode*>(quintptr(data.toULongLong())) : nullptr;
}

// An empty path and a file that cannot be opened both count as no template. Once the file is open
// the result is at least NoParameters, and a parse error keeps it there even if the list already
// holds entries.
int HNode::loadParameterList()
{
    const QString path = getPath(QString());
    if (path.isEmpty())
        return NoTemplate;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return NoTemplate;

    int result = NoParameters;
    QXmlSimpleReader reader;
    QXmlInputSource source(&file);
    XParameterHandler handler;
    reader.setContentHandler(&handler);
    reader.setErrorHandler(&handler);
    handler.setParameterList(&m_parameters);
    if (reader.parse(&source) && !m_parameters.isEmpty())
        result = ParametersLoaded;
    file.close();
    return result;
}

void HNode::removeMeterParameters()
{
    // Runs from the end so that removing an entry does not shift the ones still to be visited.
    for (int i = m_parameters.size() - 1; i >= 0; --i) {
        if (m_parameters.at(i) && m_parameters.at(i)->getType().startsWith(QLatin1String("Meter")))
            delete m_parameters.takeAt(i);
    }
}

// Shortens the list from its end, so it relies on the phone controls being the last entries. With
// 3 phones, (8 - 3) * 2 = 10 entries go; with 8 phones none do. The microphone entries are dropped
// only for a count of exactly 0, so the default of -1 keeps them.
void HNode::adjustCrrParameters()
{
    if (m_title != QLatin1String("Conference Room Router"))
        return;
    // The template lists the controls of eight phones, two each; the design uses phone count of them.
    for (int n = (8 - m_phoneCount) * 2; n > 0 && !m_parameters.isEmpty(); --n)
        delete m_parameters.takeLast();
    m_multipleChannels = true;
    if (m_micCount == 0) {
        for (int i = m_parameters.size() - 1; i >= 0; --i) {
            if (m_parameters.at(i) && m_parameters.at(i)->getText().startsWith(QLatin1String("Pre-AEC Mic")))
                delete m_parameters.takeAt(i);
        }
    }
}

void HNode::replacePhoneNames()
{
    // The const view keeps the loop from detaching the list; the parameters themselves are still
    // changed through their pointers.
    for (CParameter* parameter : std::as_const(m_parameters)) {
        if (!parameter)
            continue;
        QString text = parameter->getText();
        if (replacePhoneName(text, false))
            parameter->setText(text);
    }
}

int HNode::extractChannelIndex(const QString& text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    bool ok = false;
    // Takes the second blank-separated word. A text of one word yields an empty string here, which
    // fails the conversion and ends in the warning.
    const int number = text.split(blanks).value(1).toInt(&ok, 10);
    if (!ok) {
        qWarning() << "Failed to convert string attribute to channel number. " << "Original value: " << text;
        return -1;
    }
    return number - 1;
}

void HNode::addModelItem(QStandardItemModel* model, QStandardItem* parentItem, const QString& text)
{
    if (!model || !parentItem)
        return;
    auto* item = new QStandardItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    item->setData(nodeReference(), NodeRole);
    parentItem->appendRow(item);
}

QStandardItem* HNode::findUniqueItem(QStandardItemModel* model, const QString& text)
{
    if (!model)
        return nullptr;
    const QList<QStandardItem*> found =
        model->findItems(text, Qt::MatchExactly | Qt::MatchCaseSensitive | Qt::MatchRecursive, 0);
    return found.size() == 1 ? found.first() : nullptr;
}

// The same category text can occur under several parents, so a text match alone is not enough: the
// row must also carry the parent's address. The parent's category rows must therefore be in the
// model before its children build theirs.
QStandardItem* HNode::findCategory(QStandardItemModel* model, QString text)
{
    if (!m_parent || !model)
        return nullptr;
    const QList<QStandardItem*> found =
        model->findItems(text, Qt::MatchExactly | Qt::MatchCaseSensitive | Qt::MatchRecursive, 0);
    for (QStandardItem* item : found) {
        if (nodeOfItem(item) == m_parent)
            return item;
    }
    return nullptr;
}

QStandardItem* HNode::newParameterRow(CParameter* parameter)
{
    auto* row = new QStandardItem(QIcon(parameter->getIconPath()), parameter->getText());
    row->setFlags(m_itemFlags | Qt::ItemIsDragEnabled | Qt::ItemFlags(ParameterRowFlag));
    row->setData(nodeReference(), NodeRole);
    parameter->setItem(row);
    return row;
}

QStandardItem* HNode::newTemplateRow(const QString& text)
{
    auto* row = new QStandardItem(QIcon(QString::fromLatin1(CompletePanelIcon)), text);
    row->setFlags(m_itemFlags | Qt::ItemIsDragEnabled | Qt::ItemFlags(TemplateRowFlag));
    row->setData(nodeReference(), NodeRole);
    return row;
}

// Reloads the parameters, finds the parent's category row, trims the list to what the design uses
// and then adds one node row with the parameters beneath it. Links, tone equalizers and RAZ nodes
// get an extra level of group rows; other nodes list their parameters directly. Without a template
// or a category row nothing is added to the model.
void HNode::buildModel(QStandardItemModel* model)
{
    if (!model)
        return;
    int groupSize = 3;
    unloadParameterList();
    const int loaded = loadParameterList();
    if (loaded == NoTemplate)
        return;
    setFlag(NodeInModel);
    QStandardItem* category = findCategory(model, getCategory());
    if (!category)
        return;

    const QString text = m_label;
    if (m_phoneCount > 0)
        replacePhoneNames();
    const QString parentTitle = m_parent ? m_parent->getTitle() : QString();
    // Meters go before the list is cut to the channel or action count, so those counts apply to
    // the list without them. A link then has two parameters per channel instead of three.
    if (parentTitle.startsWith(QLatin1String("QDX-11"))) {
        // That chassis has no meters.
        removeMeterParameters();
        if (m_title.startsWith(QLatin1String("QDXLink")))
            groupSize = 2;
    }
    // An unused amplifier channel leaves before its node row is created, so the view shows nothing
    // for it.
    for (const char* amp : kAmpChassisTitles) {
        if (parentTitle.startsWith(QLatin1String(amp)) && m_title == QLatin1String("Amp Output")
            && m_label == QLatin1String("----"))
            return;
    }

    auto* nodeRow = new QStandardItem(text);
    nodeRow->setFlags(m_itemFlags);
    category->appendRow(nodeRow);

    if (loaded == NoParameters) {
        nodeRow->appendRow(newTemplateRow(text));
        return;
    }

    // A channel count of 4 passes 5, one entry more than there are channels, while an action count
    // is passed as it is. The channel count wins when both are set, and the defaults of -1 and 0
    // leave the list alone.
    if (m_channelCount >= 1) {
        truncateParameterList(m_channelCount + 1);
        m_multipleChannels = true;
    } else if (m_actionCount > 0) {
        truncateParameterList(m_actionCount);
        m_multipleChannels = true;
    }
    adjustCrrParameters();

    const bool isLink = m_title == QLatin1String("Torvane") || m_title.startsWith(QLatin1String("QDXLink"));
    const bool isToneEq = startsWithAny(m_title, {"ToneEQ", "Tone EQ"});
    const bool isRaz = m_title.startsWith(QLatin1String("RAZ"));
    QStandardItem* group = nullptr;
    for (int i = 0; i < m_parameters.size(); ++i) {
        // Stops after the first twelve parameters, indexes 0 to 11.
        if (i > 11 && parentTitle.startsWith(QLatin1String("QDC-70C")) && m_label == QLatin1String("Torvane"))
            break;
        if (isLink) {
            // Ends the list once every channel label has its group. With 4 labels and groups of 3,
            // indexes 0 to 11 get rows and index 12 stops the loop.
            if (getChannelLabelCount() * groupSize <= i)
                break;
            // A new group opens at each multiple of the group size: with groups of 3, parameters 3
            // to 5 fall under channel label 1.
            if (i % groupSize == 0) {
                group = new QStandardItem(getChannelLabel(i / groupSize));
                group->setFlags(m_itemFlags);
            }
        }
        // Parameters come in pairs per band: 0 and 1 under Low, 2 and 3 under Mid, 4 and 5 under
        // High. Later pairs get a group with an empty text.
        if (isToneEq && i % 2 == 0) {
            group = new QStandardItem(i / 2 < 3 ? QString::fromLatin1(kToneEqBands[i / 2]) : QString());
            group->setFlags(m_itemFlags);
        }

        CParameter* parameter = m_parameters.at(i);
        QStandardItem* row = newParameterRow(parameter);

        // Each parameter gets a group of its own here. "Mic 3" gives channel 2 and so takes the
        // third input label, while the row inside the group keeps the parameter's text.
        if (isRaz) {
            QString groupText = parameter->getText();
            if (groupText.startsWith(QLatin1String("Mic"))) {
                // A microphone without a label of its own keeps the parameter's text.
                const int channel = extractChannelIndex(groupText);
                if (channel >= 0 && channel < m_inputLabels.size())
                    groupText = m_inputLabels.at(channel);
            }
            group = new QStandardItem(groupText);
            group->setFlags(m_itemFlags);
        }

        if (isLink) {
            group->appendRow(row);
            // A group is attached only on the pass that created it. The following rows join it
            // through the group pointer while it already belongs to the node row, and attaching it
            // again would insert the same item twice.
            if (i % groupSize == 0)
                nodeRow->appendRow(group);
        } else if (isRaz) {
            group->appendRow(row);
            nodeRow->appendRow(group);
        } else if (isToneEq) {
            group->appendRow(row);
            if (i % 2 == 0)
                nodeRow->appendRow(group);
        } else {
            nodeRow->appendRow(row);
        }
    }
}
